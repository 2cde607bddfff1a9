#pragma once
// The main window's status line: one line of text runs, some bold, some in
// a colour, set as a small markup (<B>, <font color="...">, entities) and
// painted by the line itself.
//
// It follows every tick that moves an order, so it is built to be cheap to
// change: the markup is read by a small scanner, not a rich-text document;
// runs whose text did not change keep their laid-out text; the repaint
// waits for the next frame; and the line's size does not follow its text,
// so a changed figure never lays the window out again.

#include "UFramePacer.h"

#include <QColor>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class TStatusLine final : public QWidget, public TFrameClient {
    Q_OBJECT
public:
    explicit TStatusLine(QWidget* Parent = nullptr);

    // The markup shown (read from Source first when it is due).
    const QString& text();
    void setText(const QString& Markup);

    // Where the markup comes from when it changes often: Invalidate marks
    // it due, and it is read when the line is next painted or read.
    std::function<QString()> Source;
    void Invalidate();

    // One run of text in one style.
    struct TRun {
        QString Text;
        bool Bold = false;
        QColor Color; // invalid: the palette's text colour
    };
    // Reads the markup; unknown tags are left out, their text is kept.
    static std::vector<TRun> Parse(const QString& Markup);
    // The runs shown now.
    std::vector<TRun> Runs() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void FrameUpdate() override;

private:
    void TakeSource();
    // Lays out the runs that changed and places every run.
    void Place();

    struct TShownRun {
        TRun Run;
        QStaticText Layout;
        bool Laid = false;
        bool Changed = true;          // since the last frame
        qreal X = 0, Width = 0;       // where it stands
        qreal ShownX = 0, ShownW = 0; // where the last frame put it
        bool Shown = false;
    };

    QString FMarkup;
    std::vector<TShownRun> FRuns;
    bool FSourceDue = false;
    bool FRepaintDue = false;
    bool FInFrame = false;
    QFont FBoldOf; // the widget's font FBold was made from
    QFont FBold;
    qreal FShownEnd = 0; // right end of the text at the last frame

};
