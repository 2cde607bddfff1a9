#pragma once
// Helpers of the data-module tests: a program folder with a distribution
// record, and a data module created in it.

#include "UAppDM.h"
#include "USoftDistribution.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Writes "Distribution.dst" into Dir with the fields Fill sets.
inline void WriteDistribution(const QString& dir, const std::function<void(TSoftDistribution&)>& fill)
{
    TSoftDistribution d;
    fill(d);
    QByteArray bytes(TSoftDistribution::MaxRecordSize, '\0');
    qsizetype len = 0;
    ASSERT_TRUE(d.WriteObjectToBuf(bytes.data(), bytes.size(), len));
    bytes.resize(len);
    QFile f(dir + QStringLiteral("/Distribution.dst"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline void WriteTextFile(const QString& fileName, const QByteArray& text)
{
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Resets the program-wide flags around each test.
class AppDMFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        DebugMode = false;
        DesignMode = false;
        RememberedLine = 0;
    }
    void TearDown() override
    {
        FDM.reset();
        DebugMode = false;
        DesignMode = false;
        RememberedLine = 0;
    }

    QString AppDir() const { return FDir.path(); }

    // A data module created in the program folder; the test fails when not.
    TAppDM& CreateDM()
    {
        FDM = std::make_unique<TAppDM>(AppDir());
        FDM->UpdaterKillWaitMs = 50;
        FDM->UpdaterSettleMs = 0;
        QString error;
        EXPECT_TRUE(FDM->DataModuleCreate(&error)) << error.toStdString();
        return *FDM;
    }

    QTemporaryDir FDir;
    std::unique_ptr<TAppDM> FDM;
};
