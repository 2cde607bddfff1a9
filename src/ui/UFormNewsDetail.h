#pragma once
// One news item: date and title on a white band, the description below.
// Closing only hides the window, so the next item reuses it.

#include <QWidget>

class QLabel;
class TNewsViewer;

class TFormNewsDetail final : public QWidget {
    Q_OBJECT
public:
    explicit TFormNewsDetail(QWidget* Owner = nullptr);

    QLabel* Label1 = nullptr;
    TNewsViewer* Viewer = nullptr;

    void ShowNews(const QString& DateText, const QString& Title, const QString& Description);

private:
    void FormCreate();
    void CenterOnMainWindow();
};
