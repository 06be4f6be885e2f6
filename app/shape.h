#pragma once
// A filled circle whose brush colour the program sets (the polling lamp).
#include <QColor>
#include <QWidget>

class TShape : public QWidget {
public:
    explicit TShape(QWidget* parent = nullptr) : QWidget(parent) {}
    void SetBrushColor(const QColor& c) { brush_ = c; update(); }
    QColor BrushColor() const { return brush_; }
protected:
    void paintEvent(QPaintEvent*) override;
private:
    QColor brush_ = Qt::red;
};
