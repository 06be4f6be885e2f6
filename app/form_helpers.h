#pragma once
// Small helpers that stand in for the form designer: create a named control at
// a place, set a control's caption whatever its kind, colour a field's ground,
// and let pending window messages run.
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QObject;

// Creates a control of type T as a child of parent with the given objectName
// and geometry (left, top, width, height in the parent's coordinates).
template <class T>
T* Make(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    T* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(left, top, width, height);
    return w;
}

// A colour given as a blue-green-red number (0x008000 green, 0x00FFFF yellow,
// 0x0000FF red), the way the system writes its colours.
QColor BgrColor(quint32 bgr);

// Button face, the idle ground of result fields.
QColor ButtonFaceColor();

// Sets the text a user sees on the control: the caption of a button, label,
// check or radio box, group box, tab page or menu item, or the text of an edit.
void SetCaption(QObject* control, const QString& text);
// Reads it back.
QString Caption(const QObject* control);

// The ground (background) colour of an edit, label or panel.
void SetGroundColor(QWidget* w, const QColor& c);
QColor GroundColor(const QWidget* w);

// Lets the window handle what is pending (repaints, clicks, timers) once.
void ProcessMessages();
// Waits ms milliseconds while the window keeps handling its messages.
void WaitProcessing(int ms);

class QAbstractButton;
class QAction;
class QTimer;

// Connects a click, menu choice or timer tick to a handler that runs guarded:
// an error it raises is shown and the program goes on.
void OnClick(QAbstractButton* button, std::function<void()> handler);
void OnTriggered(QAction* action, std::function<void()> handler);
void OnTimeout(QTimer* timer, std::function<void()> handler);

class QTableView;
// The column titles a database grid shows; kept on the grid so that a model
// set later gets them too (ApplyGridColumnTitles after setModel).
void SetGridColumnTitles(QTableView* grid, const QStringList& titles);
void ApplyGridColumnTitles(QTableView* grid);
// The names of the controls the caption table gives a text.
QStringList CaptionTableControlNames();
