#pragma once
#include "UCollectionEx.h"

#include <QString>
#include <QStringList>

class ITranslatableForm;

// One text of the language table: found by (ClassId, ResID).
class TResItem final : public TCollectionItemEx {
    VEL_RECORD(TResItem)
public:
    using TCollectionItemEx::TCollectionItemEx;

    QString ClassId() const { return FClassId; }
    void SetClassId(const QString& v) { FClassId = v; }
    QString ResID() const { return FResID; }
    void SetResID(const QString& v) { FResID = v; }
    QString Resource() const { return FResource; }
    void SetResource(const QString& v) { FResource = v; }

private:
    QString FClassId;
    QString FResID;
    QString FResource;
};

// Classes under which GetErrorText keeps the texts of one kind of failure.
inline const QString kLoginErrorTexts = QStringLiteral("LoginError");
inline const QString kRegisterErrorTexts = QStringLiteral("RegisterError");
inline const QString kPasswordErrorTexts = QStringLiteral("PasswordError");
inline const QString kTradeErrorTexts = QStringLiteral("TradeError");

// The text and error-code table. Starts with built-in defaults, grows by
// itself on every lookup of an unknown key, and is kept in a ".lng" file.
class TSYSResources final : public TCollectionEx {
public:
    TSYSResources();

    TResItem* GetItem(int index) const;

    QString GetResource(const QString& classId, const QString& resId, const QString& defaultText);
    QString GetResourceByNo(const QString& classId, int no, const QString& defaultText);
    // The text of an error code for one kind of failure: the kind's own text
    // of the code, else the table's shared one (built in or from the file),
    // else Default, kept under the kind. A code without a shared text thus
    // never answers one kind of failure with another kind's default.
    QString GetErrorText(const QString& kindClassId, int no, const QString& defaultText);
    void SetResource(const QString& classId, const QString& resId, bool overwrite, const QString& text);
    void SetResourceByNo(const QString& classId, int no, bool overwrite, const QString& text);

    void LoadDefaults();
    bool LoadFromFile() override;
    bool SaveToFile() override;
    void SortItems();

    // 1 Simplified, 0 English, 2 anything else; from the file name.
    int GetLanguage() const;

    void TranslateForm(ITranslatableForm& form, const QString& classId);

    // Fills each "%s" of a text with the next value; missing values are
    // empty, extra ones are ignored, "%%" is a percent sign. Values are never
    // read as format strings themselves.
    static QString FormatText(const QString& text, const QStringList& values);

private:
    TResItem* FindItem(const QString& classId, const QString& resId) const;
    void AddItem(const QString& classId, const QString& resId, const QString& text);
    void TranslateComponents(ITranslatableForm& form, const QString& key);
};
