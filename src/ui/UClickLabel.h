#pragma once
#include <QLabel>

// A label or picture that reports a left click, as the login window's links
// and its close picture need.
class TClickLabel final : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
