#pragma once
// Small helpers that stand in for the form designer: create a named control at
// a place, set a control's caption whatever its kind, colour a field's ground,
// and let pending window messages run.
#include "platform/colors.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTime;
class QFrame;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QRadioButton;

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

// The usual controls, made as Make does and given their caption or contents.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                        int height = 28);
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                  int height = 20);
// A sunken panel that shows a text in its middle.
QLabel* MakeTextPanel(QWidget* parent, const char* name, int left, int top, int width, int height);
// A frame drawn in the given QFrame style (shape | shadow).
QFrame* MakePanel(QWidget* parent, const char* name, int frameStyle, int left, int top, int width, int height);
// An edit that takes at most maxLength characters, text cut to fit.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, int maxLength, int left, int top,
                    int width, int height = 24);
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                     int height = 20);
QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                        int height);
// A drop-down list of items with the entry at index initial chosen.
QComboBox* MakeList(QWidget* parent, const char* name, const QStringList& items, int initial, int left, int top,
                    int width, int height = 24);
// A date picker (year/month/day, calendar pop-up) holding value.
QDateEdit* MakeDatePicker(QWidget* parent, const char* name, const QDateTime& value, int left, int top,
                          int width = 110, int height = 24);

// A colour given as a blue-green-red number, the way the system writes its
// colours (the named ones are in platform/colors.h).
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
// Waits ms milliseconds while the window keeps handling its messages. A wait
// of DeviceLink::SlowWaitMs or more is one the user sits through: it shows
// the wait cursor.
void WaitProcessing(int ms);
// The same without the wait cursor: the pauses of a polling loop, which the
// user ends with its Stop button.
void LoopPause(int ms);

class QAbstractButton;
class QAction;
class QTimer;

// Connects a click, menu choice or timer tick to a handler that runs guarded:
// an error it raises is shown and the program goes on.
void OnClick(QAbstractButton* button, std::function<void()> handler);
void OnTriggered(QAction* action, std::function<void()> handler);
void OnTimeout(QTimer* timer, std::function<void()> handler);
class QTableView;
// Connects a click on a grid's cell to a handler that runs guarded.
void OnCellClick(QTableView* grid, std::function<void()> handler);

// The column titles a database grid shows; kept on the grid so that a model
// set later gets them too (ApplyGridColumnTitles after setModel).
void SetGridColumnTitles(QTableView* grid, const QStringList& titles);
void ApplyGridColumnTitles(QTableView* grid);
// The names of the controls the caption table gives a text.
QStringList CaptionTableControlNames();
// The names of the grids the caption table gives their column titles.
QStringList GridTitleTableNames();
