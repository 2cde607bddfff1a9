/*
 * Tests signature checking against real files: each fixture test gets its own temporary folder
 * with a small program file and a freshly made operator certificate. A test signs or damages these
 * files, builds a TCodeSignature for the folder and asks Verify for its verdict. The moment of
 * building matters, because the object keeps the certificate it read then, while the signature and
 * program are read at each check. The refusal tests start from valid files, so that the one change
 * made is what must be refused.
 */
#include "UCodeSignature.h"

#include "TestSigning.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

namespace {

class CodeSignature : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FFile = Path("velquor");
        // The length is 18: one byte 0x7f and the 17 characters after it. The literal is split so
        // that the hex escape does not swallow the E.
        testsign::WriteBytes(FFile, QByteArray("\x7f" "ELF program bytes", 18));
        testsign::WriteCert(Path("operator.crt"), FOperator);
    }
    QString Path(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }
    // Builds a new object at each call, so it sees the certificate file as it is at that moment.
    // An empty fingerprint means no pin.
    TCodeSignature Installed(const QString& fingerprint = {}) const
    {
        return TCodeSignature::ForInstallation(FDir.path(), {}, fingerprint);
    }

    QTemporaryDir FDir;
    QString FFile;
    testsign::TSigner FOperator = testsign::MakeSigner("Operator");
};

TEST_F(CodeSignature, AcceptsTheOperatorsSignatureInDerAndPem)
{
    for (bool pem : { false, true }) {
        testsign::SignFile(FFile, FOperator, pem);
        QString why;
        EXPECT_TRUE(Installed().Verify(FFile, &why)) << "pem=" << pem << ": " << why.toStdString();
    }
    // The file still carries the PEM signature from the loop's last pass, so here a DER
    // certificate is used with a PEM signature.
    testsign::WriteCert(Path("operator.crt"), FOperator, false);
    EXPECT_TRUE(Installed().Verify(FFile)) << "DER certificate";
}

TEST_F(CodeSignature, PinsTheFingerprintWhenConfigured)
{
    testsign::SignFile(FFile, FOperator);
    const QString fp = testsign::CertFingerprint(FOperator);
    QString colons;
    // Rewrites the digits in the upper-case form with colons, so "ab12cd" would become "AB:12:CD".
    // Both spellings must pin the same certificate.
    for (int i = 0; i < fp.size(); i += 2)
        colons += (i ? QStringLiteral(":") : QString()) + fp.mid(i, 2).toUpper();
    EXPECT_TRUE(Installed(fp).Verify(FFile));
    EXPECT_TRUE(Installed(colons).Verify(FFile));
    // The certificate file swapped for another one is refused by the pin.
    testsign::TSigner other = testsign::MakeSigner("Other");
    testsign::WriteCert(Path("operator.crt"), other);
    testsign::SignFile(FFile, other);
    // Without a pin the swapped certificate is accepted, which shows that the refusal on the next
    // line comes from the pin alone.
    EXPECT_TRUE(Installed().Verify(FFile));
    EXPECT_FALSE(Installed(fp).Verify(FFile));
    // A pin that cannot be a fingerprint must refuse the file, not be ignored as if none were set.
    EXPECT_FALSE(Installed(QStringLiteral("abcd")).Verify(FFile)) << "malformed pin";
}

TEST_F(CodeSignature, KeepsTheCertificateItWasMadeWith)
{
    testsign::SignFile(FFile, FOperator);
    const TCodeSignature made = Installed();
    const TCodeSignature copy = made;
    // The certificate file is replaced afterwards and the file signed anew.
    testsign::TSigner other = testsign::MakeSigner("Other");
    testsign::WriteCert(Path("operator.crt"), other);
    // The signature on disk is still the operator's here; only the certificate file has changed.
    EXPECT_TRUE(made.Verify(FFile)) << "still the operator's";
    testsign::SignFile(FFile, other);
    // The new signature fits the certificate now on disk, so accepting it would mean that the file
    // had been read again.
    EXPECT_FALSE(made.Verify(FFile));
    EXPECT_FALSE(copy.Verify(FFile));
    QFile::remove(Path("operator.crt"));
    testsign::SignFile(FFile, FOperator);
    EXPECT_TRUE(copy.Verify(FFile)) << "the file is gone, the copy is not";
    EXPECT_TRUE(made.CertError().isEmpty());
}

TEST_F(CodeSignature, RefusesWhatIsNotTheOperatorsSignatureOverTheFile)
{
    struct TCase {
        const char* what;
        std::function<void()> arrange;
    };
    testsign::TSigner other = testsign::MakeSigner("Operator"); // same name, other key
    // Except where the signature itself is the subject, a case signs the file properly first, so
    // that a single fault remains.
    const std::vector<TCase> cases {
        { "tampered file", [&] { testsign::SignFile(FFile, FOperator); testsign::WriteBytes(FFile, "\x7f" "ELF changed"); } },
        { "other signer", [&] { testsign::SignFile(FFile, other); } },
        { "missing signature", [&] { QFile::remove(TCodeSignature::SignatureFileName(FFile)); } },
        { "garbage signature", [&] { testsign::WriteBytes(TCodeSignature::SignatureFileName(FFile), "not a signature"); } },
        { "missing certificate", [&] { testsign::SignFile(FFile, FOperator); QFile::remove(Path("operator.crt")); } },
        { "garbage certificate", [&] { testsign::SignFile(FFile, FOperator); testsign::WriteBytes(Path("operator.crt"), "junk"); } },
        { "missing file", [&] { testsign::SignFile(FFile, FOperator); QFile::remove(FFile); } },
    };
    for (const TCase& c : cases) {
        // Restores the program file and the certificate that the case before may have changed or
        // deleted. It does not remove an old signature file, which is why the missing signature
        // case deletes it itself.
        SetUp();
        c.arrange();
        QString why;
        EXPECT_FALSE(Installed().Verify(FFile, &why)) << c.what;
        // A refusal must also give a reason, since the updater writes that text to its log.
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
}

TEST_F(CodeSignature, RefusesASignatureThatCarriesItsOwnContent)
{
    // An attached signature verifies over its embedded bytes, not the file's.
    QFile f(FFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    BIO* in = BIO_new_mem_buf(data.constData(), int(data.size()));
    // Leaving out CMS_DETACHED embeds the content. The signer and the bytes are the right ones, so
    // only the attached form sets this signature apart from an accepted one. CMS_BINARY keeps line
    // ends from being converted.
    CMS_ContentInfo* cms = CMS_sign(FOperator.Cert.get(), FOperator.Key.get(), nullptr, in, CMS_BINARY);
    BIO* out = BIO_new(BIO_s_mem());
    i2d_CMS_bio(out, cms);
    testsign::WriteBytes(TCodeSignature::SignatureFileName(FFile), testsign::BioBytes(out));
    BIO_free(out);
    CMS_ContentInfo_free(cms);
    BIO_free(in);
    EXPECT_FALSE(Installed().Verify(FFile));
}

TEST(CodeSignatureSetting, CertificatePathFollowsTheInstallation)
{
    // The three cases are no setting, a relative path joined to the program folder, and an
    // absolute path taken as it is.
    EXPECT_EQ(TCodeSignature::ForInstallation("/opt/vel", {}, {}).CertFile(), QStringLiteral("/opt/vel/operator.crt"));
    EXPECT_EQ(TCodeSignature::ForInstallation("/opt/vel", "keys/op.pem", {}).CertFile(), QStringLiteral("/opt/vel/keys/op.pem"));
    EXPECT_EQ(TCodeSignature::ForInstallation("/opt/vel", "/etc/op.pem", {}).CertFile(), QStringLiteral("/etc/op.pem"));
}

TEST_F(CodeSignature, ReadsTheInstallationsSetting)
{
    testsign::SignFile(FFile, FOperator);
    EXPECT_EQ(TCodeSignature::FromSettings(FDir.path()).CertFile(), Path("operator.crt")) << "no ini: the default";
    EXPECT_TRUE(TCodeSignature::FromSettings(FDir.path()).Verify(FFile));
    ASSERT_TRUE(QDir(FDir.path()).mkdir("keys"));
    // Moving the certificate away leaves nothing under the default name, so the later success must
    // come from the configured path. The next line overwrites the moved file in DER form.
    QFile::rename(Path("operator.crt"), Path("keys/op.der"));
    testsign::WriteCert(Path("keys/op.der"), FOperator, false);
    // The section is in lower case and one key has spaces around its equals sign; both must still
    // be read.
    testsign::WriteBytes(Path("velsync.ini"),
        "[codesign]\nCertificate = keys/op.der\nFingerprint=" + testsign::CertFingerprint(FOperator).toLatin1() + "\n");
    EXPECT_EQ(TCodeSignature::FromSettings(FDir.path()).CertFile(), Path("keys/op.der"));
    EXPECT_TRUE(TCodeSignature::FromSettings(FDir.path()).Verify(FFile));
    // Only the fingerprint's value matters for the change: 64 times the digit a does not match
    // this certificate, so the file accepted just before is now refused.
    testsign::WriteBytes(Path("velsync.ini"), "[CodeSign]\nCertificate=keys/op.der\nFingerprint=" + QByteArray(64, 'a') + "\n");
    EXPECT_FALSE(TCodeSignature::FromSettings(FDir.path()).Verify(FFile));
}

} // namespace
