// The DI/DO test loop of the DIDO page: keeps showing the input states and
// passes every change of the output boxes on to the device.
#include "app/form_helpers.h"
#include "devices/identify/identity.h"
#include "devices/reader/loops/loop_frame.h"
#include "devices/reader/pages/dido_page.h"
#include "link/command_codes.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace reader {

namespace {


// Reply of 0x1001 (8 bytes): the DI states as white (set) / red (clear) lamps.
const Group kLoopDI{.command = delk::CmdDoState, .fields = LampRow("shDI", 0, ClWhite, ClRed)};
// Reply of 0x1005 (40 bytes): the same lamps and the six raw analogue inputs.
const Group kLoopAI{.command = delk::CmdDoStateAi,
                    .fields = Fields({LampRow("shDI", 0, ClWhite, ClRed),
                                      {Only(Dec("edAI1", 8, 2), Shows), Only(Dec("edAI2", 10, 2), Shows),
                                       Only(Dec("edAI3", 12, 2), Shows), Only(Dec("edAI4", 14, 2), Shows),
                                       Only(Dec("edAI5", 16, 2), Shows), Only(Dec("edAI6", 18, 2), Shows)}})};

bool HasAnalogueInputs(quint16 model) { return model == 0x0303 || model == 0x0304; }

} // namespace

std::vector<NamedGroup> DidoPage::LoopTables() { return {{"kLoopDI", &kLoopDI}, {"kLoopAI", &kLoopAI}}; }

void DidoPage::btnAutoDIDOClick()
{
    const int delay = PassDelay(edAutoDelay->text(), 100);
    LoopFrame frame(Window(), this, {btnSetDO, btnAutoDIDO, edAutoDelay}, {gbDIDONoNc});
    if (!frame.Started()) return;
    if (HasAnalogueInputs(ModelCode)) gbAITest->show();
    frame.OnEnd([this] { gbAITest->hide(); });

    bool success = false;
    bool maskSent = false;   // the device received lastMask
    quint16 lastMask = 0;
    while (frame.NextPass()) {
        // A mask goes out until the device has received it; then passes only
        // read. A reply with an error code means the device got the mask (and
        // refused it): sending it again would only repeat the refusal and
        // keep the inputs from being read. A time-out or a lost link sends it
        // again.
        const quint16 mask = BoxMask(chkDO);
        QByteArray request;
        if (!maskSent || mask != lastMask) {
            request = QByteArray(8, '\0');
            request[2] = char(mask >> 8);
            request[3] = char(mask & 0xFF);
        }
        ProcessMessages();
        const bool analogue = HasAnalogueInputs(ModelCode);
        const bool ok = Exchange(analogue ? delk::CmdDoStateAi : delk::CmdDoState, request);
        if (!request.isEmpty() && (ok || Answered())) {
            maskSent = true;
            lastMask = mask;
        }
        ProcessMessages();
        if (ok) {
            success = true;
            const QByteArray r = Reply();
            if (r.size() == 8) {
                ShowReply(kLoopDI, r, ShowsOnGet);
            } else if (r.size() == 40) {
                ShowReply(kLoopAI, r, ShowsOnGet);
                for (int i = 0; i < 6; ++i) {
                    const quint16 ai = quint16((quint8(r[8 + 2 * i]) << 8) | quint8(r[9 + 2 * i]));
                    edAV[i]->setText(ScaledInput(ai, i < 4 ? 115 : 124));
                }
            }
        }
        LoopFrame::Sleep(delay);
        ProcessMessages();
    }
    frame.Finish(success);
}

} // namespace reader
