#pragma once
#include "UAppDM.h"
#include "UColor.h"

#include <QDialog>
#include <QPoint>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TClickLabel;

// The first window: language, account type, user and password, the market
// agreement, a hidden network panel (line, server, proxy), the home-page and
// registration links; the login button runs the data module's login and
// account load and saves the user's choices. Borderless, dragged by its top.
class TfrmLoginX final : public QDialog
{
    Q_OBJECT
public:
    using TLoginCall = std::function<bool(const QString& user, const QString& password, uint8_t accountType,
        int& lineNo, int& serverNo, QString& msg)>;
    using TLoadCall = std::function<bool(QString& msg, const TAppDM::TMaxEvent& onSetMax,
        const TAppDM::TDoneEvent& onDone, const TAppDM::TStepEvent& onProgress)>;
    using TRegisterCall = std::function<bool(QString& newCustId)>;

    // Built and set up from the data module's distribution record, settings
    // and text table; the data module must outlive the window.
    explicit TfrmLoginX(TAppDM& dm, QWidget* owner = nullptr);

    // The data module's login and account load and the registration form;
    // tests put in their own.
    TLoginCall LoginCall;
    TLoadCall LoadCall;
    TRegisterCall RegisterCall;

    // Labels of empty fields and unmet conditions ($005A3401).
    static constexpr TColor HighlightColor = 5911553;
    static constexpr int DragAreaHeight = 120;
    static constexpr int HTCLIENT = 1;
    static constexpr int HTCAPTION = 2;

    // Modal run; true only after a login and account load succeeded.
    bool Execute();

    void cmblanguageChange();
    void BitBtn4Click();
    void Label4Click();
    void lblConfirmClick();
    void lblHomePageClick();
    void Image2Click();
    void BitBtn1Click();
    void FormShow() { }
    // HTCAPTION for a point (client coordinates) of the drag area.
    int WMNCHitTest(const QPoint& clientPos) const;

    void OnLoadBegin(TAppDM* sender, int max);
    void OnLoadStep(TAppDM* sender, int position);
    void OnLoadEnd(TAppDM* sender);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildControls();
    void BuildInputs();
    void BuildLinks();
    void BuildOptionPanel();
    QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, const QRect& at);
    TClickLabel* AddLink(const char* name, const QString& text, const QRect& at);
    QComboBox* AddCombo(QWidget* parent, const char* name, const QStringList& items, const QRect& at);
    QLineEdit* AddEdit(QWidget* parent, const char* name, const QRect& at);

    void FormCreate();
    void FillServers();
    void SelectLanguage();
    void RestoreUser();
    void RestoreProxy();

    QString AppFile(const QString& name) const;
    void Paint(QLabel* label, const QColor& color);
    void DoLogin();
    bool CheckProxyPort(int& port);
    void SaveChoices(const QString& user, int lineNo, int serverNo);
    bool DefaultLogin(const QString& user, const QString& password, uint8_t accountType, int& lineNo,
        int& serverNo, QString& msg);
    bool DefaultLoad(QString& msg, const TAppDM::TMaxEvent& onSetMax, const TAppDM::TDoneEvent& onDone,
        const TAppDM::TStepEvent& onProgress);
    bool DefaultRegister(QString& newCustId);

    TAppDM& FDM;
    QColor FNormalColor;
    bool FDragging = false;
    QPoint FDragOffset;
    bool FSaveFailureShown = false;

    QLabel* Image1 = nullptr;
    TClickLabel* Image2 = nullptr;
    QComboBox* cmbtype = nullptr;
    QComboBox* cmblanguage = nullptr;
    QComboBox* cmbUser = nullptr;
    QLineEdit* edtPwd = nullptr;
    QCheckBox* chbRemind = nullptr;
    QCheckBox* chbConfirm = nullptr;
    TClickLabel* lblConfirm = nullptr;
    TClickLabel* Label4 = nullptr;
    TClickLabel* Label13 = nullptr;
    TClickLabel* lblHomePage = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QFrame* pnOption = nullptr;
    QComboBox* cmbNet = nullptr;
    QComboBox* cmbServer = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label8 = nullptr; // host and port
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QPushButton* AdvGlowButton2 = nullptr;
};
