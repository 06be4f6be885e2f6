// The PIN frame option: edPIN holds the device PIN as hexadecimal digits;
// while chkPIN is checked every request carries it as its 16-bit PIN field.
// Writing a different text into edPIN (the SECURITY page does) checks chkPIN.
#include "app/module.h"
#include "devices/reader/engine/codec.h"
#include "devices/reader/reader_pages.h"
#include "link/device_link.h"

#include <QCheckBox>
#include <QLineEdit>

namespace reader {

namespace {

// The link's PIN field from the two controls.
void UpdateRequestPin(TfrmModule* w)
{
    delk::DeviceLink& link = *w->Link;
    link.RequestPin.reset();
    link.RequestPinBad = false;
    if (!w->chkPIN->isChecked()) return;
    const auto pin = HexValue(w->edPIN->text());
    if (pin && *pin <= 0xFFFF) link.RequestPin = quint16(*pin);
    else link.RequestPinBad = true;
}

} // namespace

void edPINChange(TfrmModule* w)
{
    w->chkPIN->setChecked(true);
    UpdateRequestPin(w);
}

void ConnectFrameOptions(TfrmModule* w)
{
    QObject::connect(w->edPIN, &QLineEdit::textChanged, w, [w] { edPINChange(w); });
    QObject::connect(w->chkPIN, &QCheckBox::toggled, w, [w] { UpdateRequestPin(w); });
}

} // namespace reader
