/*
 * Builds controls at fixed places, reads and writes the text shown on a control of any common
 * kind, colours grounds, waits without freezing the window and connects signals to guarded
 * handlers. The makers rest on Make, which sets parent, object name and geometry, and then add the
 * contents; the object name is how the caption table finds a control later. SetCaption and Caption
 * test the kinds in the same order, so one reads back what the other wrote. The waits run events
 * on the calling thread, so other handlers can run before a wait returns.
 */
#include "app/form_helpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include "app/long_task.h"
#include "link/device_link.h"

#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

// A control of type T (button, label, check or radio box) showing caption.
template <class T>
static T* MakeCaptioned(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                        int height)
{
    T* c = Make<T>(parent, name, left, top, width, height);
    c->setText(caption);
    return c;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                        int height)
{
    return MakeCaptioned<QPushButton>(parent, name, caption, left, top, width, height);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top, int width, int height)
{
    return MakeCaptioned<QLabel>(parent, name, caption, left, top, width, height);
}

QLabel* MakeTextPanel(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* p = Make<QLabel>(parent, name, left, top, width, height);
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setAlignment(Qt::AlignCenter);
    return p;
}

QFrame* MakePanel(QWidget* parent, const char* name, int frameStyle, int left, int top, int width, int height)
{
    auto* p = Make<QFrame>(parent, name, left, top, width, height);
    p->setFrameStyle(frameStyle);
    return p;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, int maxLength, int left, int top,
                    int width, int height)
{
    auto* e = Make<QLineEdit>(parent, name, left, top, width, height);
    // The limit also cuts the starting text: with maxLength 4, "12345" is held as "1234".
    e->setMaxLength(maxLength);
    e->setText(text);
    return e;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                     int height)
{
    return MakeCaptioned<QCheckBox>(parent, name, caption, left, top, width, height);
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                        int height)
{
    return MakeCaptioned<QRadioButton>(parent, name, caption, left, top, width, height);
}

QComboBox* MakeList(QWidget* parent, const char* name, const QStringList& items, int initial, int left, int top,
                    int width, int height)
{
    auto* c = Make<QComboBox>(parent, name, left, top, width, height);
    // The items go in before the index is set: on an empty list the index would not take, and the
    // first item added would become the chosen one. An index outside the list, such as -1, leaves
    // nothing chosen.
    c->addItems(items);
    c->setCurrentIndex(initial);
    return c;
}

QDateEdit* MakeDatePicker(QWidget* parent, const char* name, const QDateTime& value, int left, int top, int width,
                          int height)
{
    auto* d = Make<QDateEdit>(parent, name, left, top, width, height);
    d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    d->setCalendarPopup(true);
    // A picker edits a wall clock: it holds its fields without a zone (UTC
    // as "no zone"), so neither the computer's zone nor a daylight-saving
    // change moves what it shows or gives back.
    d->setTimeSpec(Qt::UTC);
    // The fields are copied, not converted: 00:30 on the 5th in a zone eight hours ahead stays on
    // the 5th, where a conversion to UTC would show the 4th.
    d->setDateTime(QDateTime(value.date(), value.time(), Qt::UTC));
    return d;
}

// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255. Bits above the lowest 24
// are ignored.
QColor BgrColor(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

QColor ButtonFaceColor() { return QApplication::palette().color(QPalette::Button); }

// Climbs the parents because a page's direct parent is the tab widget's inner stack, not the tab
// widget. Only the page itself has an index; a control lying on a page gets -1 at each level and
// ends with nullptr. index is written only on success.
static QTabWidget* OwningTabWidget(const QWidget* page, int* index)
{
    for (QObject* p = page->parent(); p; p = p->parent()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            const int i = tabs->indexOf(const_cast<QWidget*>(page));
            if (i >= 0) {
                *index = i;
                return tabs;
            }
        }
    }
    return nullptr;
}

// The plain QWidget case has to stay last: menus, buttons, labels, edits and group boxes are
// widgets too and would get a window title instead of their text. A null control fails each cast,
// so nothing happens.
void SetCaption(QObject* control, const QString& text)
{
    if (auto* a = qobject_cast<QAction*>(control)) a->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(control)) m->setTitle(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(control)) b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(control)) l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(control)) e->setText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) p->setPlainText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(control)) g->setTitle(text);
    else if (auto* w = qobject_cast<QWidget*>(control)) {
        // A tab page's text belongs to its tab, not to the page; any other plain widget gets it as
        // its window title.
        int index = -1;
        if (QTabWidget* tabs = OwningTabWidget(w, &index)) tabs->setTabText(index, text);
        else w->setWindowTitle(text);
    }
}

// Gives the text as it is stored, so a button made with "E&xit" returns the ampersand too. Null or
// an object of another kind gives an empty string.
QString Caption(const QObject* control)
{
    if (auto* a = qobject_cast<const QAction*>(control)) return a->text();
    if (auto* m = qobject_cast<const QMenu*>(control)) return m->title();
    if (auto* b = qobject_cast<const QAbstractButton*>(control)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(control)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(control)) return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(control)) return p->toPlainText();
    if (auto* g = qobject_cast<const QGroupBox*>(control)) return g->title();
    if (auto* w = qobject_cast<const QWidget*>(control)) {
        int index = -1;
        if (QTabWidget* tabs = OwningTabWidget(w, &index)) return tabs->tabText(index);
        return w->windowTitle();
    }
    return QString();
}

// Edits paint their ground with Base, labels and panels with Window, so both roles are set.
// Without the automatic fill a label would stay transparent and show its parent's colour.
// GroundColor relies on this pairing when it reads Base alone.
void SetGroundColor(QWidget* w, const QColor& c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QColor GroundColor(const QWidget* w) { return w->palette().color(QPalette::Base); }

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void LoopPause(int ms)
{
    if (ms <= 0) {
        ProcessMessages();
        return;
    }
    // A nested event loop, ended by the timer. Handlers run inside it, and one that takes long
    // delays the return beyond ms. The precise timer avoids the few percent of drift that a coarse
    // one may have.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void WaitProcessing(int ms)
{
    // The cursor guard lives to the end of the function, past the pause, and is released even if
    // the pause is left by an exception.
    std::optional<WaitCursor> cursor;
    if (ms >= delk::DeviceLink::SlowWaitMs) cursor.emplace();
    LoopPause(ms);
}

#include "platform/error_display.h"

void OnClick(QAbstractButton* button, std::function<void()> handler)
{
    // The button is also the connection's context, so the handler goes when the button does. A
    // second call adds a handler and does not replace the first.
    QObject::connect(button, &QAbstractButton::clicked, button, [h = std::move(handler)] { RunGuarded(h); });
}

void OnTriggered(QAction* action, std::function<void()> handler)
{
    // triggered comes from a user's choice or trigger(), not from setChecked, so code can set a
    // menu tick without running the handler.
    QObject::connect(action, &QAction::triggered, action, [h = std::move(handler)] { RunGuarded(h); });
}

void OnTimeout(QTimer* timer, std::function<void()> handler)
{
    QObject::connect(timer, &QTimer::timeout, timer, [h = std::move(handler)] { RunGuarded(h); });
}

void OnCellClick(QTableView* grid, std::function<void()> handler)
{
    // The clicked index is dropped; a handler that needs the row has to ask the grid for it.
    QObject::connect(grid, &QTableView::clicked, grid, [h = std::move(handler)] { RunGuarded(h); });
}
