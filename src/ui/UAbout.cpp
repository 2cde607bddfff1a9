/*
 * Builds the about box in code and fills it from a distribution record and the executable's
 * version. The constructor only lays out empty widgets; ShowAbout has FillAbout set the texts and
 * the picture, then runs the box modally until it is closed.
 */
#include "UAbout.h"

#include "ToolsUtils.h"
#include "UAppTitle.h"
#include "USoftDistribution.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>

namespace {

// Simple HTML only: the statement comes with the distribution record, so it
// follows no links and loads nothing, not even local files.
class TStatementView final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // An empty variant for every request leaves images and style sheets named in the HTML
    // unloaded.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

} // namespace

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* grid = new QGridLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(168, 173);
    Image1->setAlignment(Qt::AlignCenter);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    // By default a QLabel guesses the format, and markup in a record's text would be rendered.
    for (QLabel* l : { Label1, Label3, Label4 })
        l->setTextFormat(Qt::PlainText);
    pnCentent = new TStatementView(this);
    pnCentent->setObjectName(QStringLiteral("pnCentent"));
    // A click on a link must not replace the statement with the link's target.
    pnCentent->setOpenLinks(false);
    pnCentent->setOpenExternalLinks(false);
    pnCentent->setReadOnly(true);
    btnOK = new QPushButton(QStringLiteral("退出"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmAbout::btnOKClick);
    // The picture takes rows 0 and 1 of the left column and the statement rows 1 to 3 of the
    // right, which leaves rows 2 and 3 on the left for Label3 and Label4.
    grid->addWidget(Image1, 0, 0, 2, 1);
    grid->addWidget(Label1, 0, 1);
    grid->addWidget(pnCentent, 1, 1, 3, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(Label4, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    grid->addLayout(buttons, 4, 0, 1, 2);
}

QString TfrmAbout::FormatVersionLine(int major, int minor, int release, int build)
{
    // For example, 7, 1, 2 and 35 give "Version: 7.12 Build 35".
    return QString::asprintf("Version: %d.%d%d Build %d", major, minor, release, build);
}

QString TfrmAbout::ExpandStatement(const QString& statement, const QString& compShortName)
{
    // replace() works in place, so it needs a copy of the constant argument.
    QString text = statement;
    return text.replace(QStringLiteral("<CompShortName>"), compShortName, Qt::CaseInsensitive);
}

void TfrmAbout::FillAbout(const TSoftDistribution& Distribution)
{
    // Only the address is kept; the record stays the caller's.
    FDistribution = &Distribution;
    setWindowTitle(ApplicationTitle());
    Image1->setPixmap(QPixmap::fromImage(Distribution.CompTitlePicture()));
    Label1->setText(Distribution.SoftName);
    Label3->setText(Distribution.CompShortName);
    int major = 0, minor = 0, release = 0, build = 0;
    const QString version = GetFileVersion(GetAppFileName(), major, minor, release, build);
    // With no version text the line stays blank instead of showing "Version: 0.00 Build 0".
    Label4->setText(version.isEmpty() ? QString() : FormatVersionLine(major, minor, release, build));
    // The placeholder is filled in before the HTML is parsed, since the parser would take it for
    // an unknown tag and not show it.
    pnCentent->setHtml(ExpandStatement(Distribution.SoftStatement, Distribution.CompShortName));
}

void TfrmAbout::ShowAbout(const TSoftDistribution& Distribution)
{
    FillAbout(Distribution);
    exec();
}

void TfrmAbout::btnOKClick()
{
    accept();
}
