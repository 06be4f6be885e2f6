/*
 * Moves values between the controls of a settings page and the device. SetGroup reads the
 * controls, packs them, sends the block and shows the echo in the same controls; GetGroup sends a
 * selector and shows the reply. Both go through Link(), which picks the window's own link or one
 * shared replacement, and both end by reporting the outcome. Controls are found by object name and
 * remembered per page, so a group's table and the page's widgets must agree on names and widget
 * types.
 */
#include "devices/reader/engine/settings_page.h"

#include "app/form_helpers.h"
#include "app/module.h"
#include "app/shape.h"
#include "link/device_link.h"
#include "platform/errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QValidator>

namespace reader {

namespace {

// Passes ReaderLink calls on to the module window, which it does not own and which must outlive
// it. A SendCommand result of 1 counts as success, any other as failure.
class WindowLink : public ReaderLink {
public:
    explicit WindowLink(TfrmModule* w) : w_(w) {}
    bool Send(quint16 command, const QByteArray& request, int waitMs) override
    {
        return w_->SendCommand(command, request, waitMs) == 1;
    }
    QByteArray Reply() const override
    {
        // Copies the bytes, so the returned array does not change when a later reply fills the
        // link's buffer.
        return QByteArray(reinterpret_cast<const char*>(w_->Link->ReplyData), w_->Link->ReplyDataLength);
    }
    bool Answered() const override { return w_->Link->ReplyArrived; }
    void Report(bool ok) override { w_->ShowResult(ok ? 1 : 0); }

private:
    TfrmModule* w_;
};

// Shared by all pages and not owned: the object must stay alive until UseLink replaces it.
ReaderLink* g_override = nullptr;

// Refuses typed text longer than a limit; texts set by the program are not validated.
class LengthValidator : public QValidator {
public:
    LengthValidator(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    State validate(QString& input, int&) const override { return input.size() <= limit_ ? Acceptable : Invalid; }

private:
    int limit_;
};

std::optional<qint64> ReadControl(const Field& f, QObject* c)
{
    switch (f.bind) {
    case Bind::Combo:
        // No selection is index -1 and still counts as a value: with comboOffset 1 it reads as 0,
        // and a guarded step does not fall back because of it.
        if (auto* cb = qobject_cast<QComboBox*>(c)) return cb->currentIndex() + f.comboOffset;
        break;
    case Bind::Check:
        if (auto* b = qobject_cast<QAbstractButton*>(c)) return b->isChecked() ? 1 : 0;
        break;
    case Bind::Radio:
        if (auto* b = qobject_cast<QAbstractButton*>(c)) return b->isChecked() ? 1 : 0;
        break;
    case Bind::Decimal:
        if (auto* e = qobject_cast<QLineEdit*>(c)) return DecimalValue(e->text());
        break;
    case Bind::Hex:
        if (auto* e = qobject_cast<QLineEdit*>(c)) return HexValue(e->text());
        break;
    case Bind::Scroll:
        if (auto* s = qobject_cast<QScrollBar*>(c)) return s->value();
        break;
    case Bind::Fixed: return f.fallback;
    case Bind::Lamp: break;
    }
    // Also reached when the control was not found or is of another widget type; PackBlock then
    // treats the value as missing, like text that does not convert.
    return std::nullopt;
}

void ShowControl(const Field& f, QObject* c, qint64 v, SettingsPage& page)
{
    switch (f.bind) {
    case Bind::Combo:
        if (auto* cb = qobject_cast<QComboBox*>(c)) {
            const qint64 index = v - f.comboOffset;
            cb->setCurrentIndex(index >= 0 && index < cb->count() ? int(index) : -1);
        }
        break;
    case Bind::Check:
        if (auto* b = qobject_cast<QAbstractButton*>(c)) b->setChecked(f.bits == 1 || f.nonZero ? v != 0 : v == 1);
        break;
    case Bind::Radio:
        // The partner is checked rather than this button unchecked, because Qt does not let the
        // checked button of an exclusive group be unchecked directly.
        if (v == 1) {
            if (auto* b = qobject_cast<QAbstractButton*>(c)) b->setChecked(true);
        } else if (auto* first = qobject_cast<QAbstractButton*>(page.Control(f.other))) {
            first->setChecked(true);
        }
        break;
    case Bind::Decimal:
        if (auto* e = qobject_cast<QLineEdit*>(c))
            e->setText(f.format ? QString::asprintf(f.format, int(v)) : QString::number(quint64(v)));
        break;
    case Bind::Hex:
        if (auto* e = qobject_cast<QLineEdit*>(c))
            e->setText(QStringLiteral("%1").arg(quint64(v), f.width * 2, 16, QLatin1Char('0')).toUpper());
        break;
    case Bind::Scroll:
        if (auto* s = qobject_cast<QScrollBar*>(c)) s->setValue(int(qBound(qint64(s->minimum()), v, qint64(s->maximum()))));
        break;
    case Bind::Lamp:
        if (auto* s = dynamic_cast<TShape*>(c)) s->SetBrushColor(BgrColor(v ? f.onColor : f.offColor));
        break;
    case Bind::Fixed: break;
    }
}

} // namespace

QLineEdit* MakeValueEdit(QWidget* parent, const char* name, const QString& text, int maxLength, int left, int top,
                         int width, int height)
{
    auto* e = Make<QLineEdit>(parent, name, left, top, width, height);
    e->setValidator(new LengthValidator(maxLength, e));
    e->setText(text);
    return e;
}

SettingsPage::SettingsPage(TfrmModule* window, const char* objectName, const QString& caption)
    : window_(window), windowLink_(std::make_unique<WindowLink>(window))
{
    setObjectName(QString::fromLatin1(objectName));
    // The tab widget takes the page as its child, so pcCommand must exist before a page is made.
    window->pcCommand->addTab(this, caption);
}

void SettingsPage::UseLink(ReaderLink* link) { g_override = link; }

ReaderLink& SettingsPage::Link() const
{
    // Decided at each call, so UseLink also affects pages that already exist, and UseLink(nullptr)
    // brings back the window's link.
    return g_override ? *g_override : *windowLink_;
}

QObject* SettingsPage::Control(const char* name)
{
    if (!name) return nullptr;
    // The reference writes the result into the cache. A name that was not found stays null and is
    // searched again next time, so a control made later is still picked up.
    QObject*& c = controls_[name];
    if (!c) c = findChild<QObject*>(QString::fromLatin1(name));
    return c;
}

Readings SettingsPage::ReadControls(const Group& group)
{
    Readings r(group.fields.size());
    for (size_t i = 0; i < group.fields.size(); ++i) {
        const Field& f = group.fields[i];
        if (f.use & Sends) r[i] = f.bind == Bind::Fixed ? std::optional<qint64>(f.fallback)
                                                         : ReadControl(f, Control(f.control));
    }
    return r;
}

void SettingsPage::ShowReply(const Group& group, const QByteArray& reply, quint8 use)
{
    const Readings values = UnpackBlock(group, reply);
    for (size_t i = 0; i < group.fields.size(); ++i) {
        const Field& f = group.fields[i];
        if (!(f.use & use) || !values[i]) continue;
        if (QObject* c = Control(f.control)) ShowControl(f, c, *values[i], *this);
    }
}

bool SettingsPage::Exchange(quint16 command, const QByteArray& request, int waitMs)
{
    return Link().Send(command, request, waitMs);
}

QByteArray SettingsPage::Reply() const { return Link().Reply(); }

bool SettingsPage::Answered() const { return Link().Answered(); }

void SettingsPage::Report(bool ok) { Link().Report(ok); }

void SettingsPage::Refuse(const QString& text) { throw DelkError(text); }

bool SettingsPage::SetGroup(const Group& group)
{
    const QByteArray block = PackBlock(group, ReadControls(group));
    bool ok = Exchange(group.command, block, group.waitMs);
    QByteArray reply;
    if (ok) {
        reply = Reply();
        // A reply of the wrong length turns the exchange into a failure before anything is shown,
        // so the controls keep what the user entered.
        ok = ReplyAccepted(group, true, int(reply.size()));
    }
    if (ok && group.rule != ReplyRule::Any) ShowReply(group, reply, ShowsOnSet);
    Report(ok);
    return ok;
}

bool SettingsPage::GetGroup(const Group& group, const QByteArray& selector)
{
    bool ok = Exchange(group.command, selector, group.waitMs);
    QByteArray reply;
    if (ok) {
        reply = Reply();
        ok = ReplyAccepted(group, false, int(reply.size()));
    }
    // Under Any the length was not checked against a layout, so the reply's bytes are kept out of
    // the controls.
    if (ok && group.getRule != ReplyRule::Any) ShowReply(group, reply, ShowsOnGet);
    Report(ok);
    return ok;
}

} // namespace reader
