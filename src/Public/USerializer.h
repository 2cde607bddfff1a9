#pragma once
// The binary record format: a record's published properties in name order,
// no header, names, count or terminator; a list is its records back to back.
// Used on the wire and in every record file, so a record's property names fix
// its layout everywhere.

#include "URecord.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

class QIODevice;
class TCollectionEx;

// Raised by the read and write slots on malformed data; the whole-record
// operations turn it into a false result.
class ESerializerError final : public std::runtime_error {
public:
    explicit ESerializerError(const QString& msg)
        : std::runtime_error(msg.toStdString())
        , FMessage(msg)
    {
    }
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

class TSerializer {
public:
    TSerializer() = default;
    virtual ~TSerializer() = default;
    TSerializer(const TSerializer&) = delete;
    TSerializer& operator=(const TSerializer&) = delete;

    // Read and write slots, in this order (ORDER SLOTS: TBufferSerializer
    // inherits them). The name is not used by the binary form.
    virtual void WriteInteger(const QString& Name, TOrdType OrdType, int64_t Value);
    virtual void WriteInt64(const QString& Name, int64_t Value);
    virtual void WriteEnum(const QString& Name, const TPropInfo* TypeInfo, int64_t Value);
    virtual void WriteWideString(const QString& Name, const QString& Value);
    virtual void WriteString(const QString& Name, const QString& Value);
    virtual void WriteDateTime(const QString& Name, double Value);
    virtual void WriteFloat(const QString& Name, TFloatType FloatType, double Value);
    virtual void ReadInteger(const QString& Name, TOrdType OrdType, int64_t& Value);
    virtual void ReadInt64(const QString& Name, int64_t& Value);
    virtual void ReadEnum(const QString& Name, const TPropInfo* TypeInfo, int64_t& Value);
    virtual void ReadWideString(const QString& Name, QString& Value, int MaxLen);
    virtual void ReadString(const QString& Name, QString& Value, int MaxLen);
    virtual void ReadDateTime(const QString& Name, double& Value);
    virtual void ReadFloat(const QString& Name, TFloatType FloatType, double& Value);

    // Appends Obj's record to the work stream.
    void WriteObject(const TRecord& Obj);
    // Reads Obj's record at the read position; raises ESerializerError on
    // malformed or short data.
    void ReadObject(TRecord& Obj);

    // Reads in place from Buf (nothing is copied first); false on any failure.
    bool ReadObjectFromBuffer(TRecord& Obj, const char* Buf, qsizetype Len, qsizetype& Used);
    bool WriteObjectToBuffer(const TRecord& Obj, char* Buf, qsizetype MaxLen, qsizetype& Len);
    bool WriteObjectToStream(const TRecord& Obj, QIODevice& Stream);

    // False for a missing file and for a short or malformed one (the records
    // before the bad one stay); a file that exists but cannot be opened
    // raises ESerializerError.
    bool LoadCollectionFromFile(TCollectionEx& List, const QString& FileName);
    // Appends the stream's records (read from its start) to List; false when
    // a record is short or malformed (that item is dropped).
    bool LoadCollectionFromStream(TCollectionEx& List, QIODevice& Stream);
    // Writes the file atomically; raises ESerializerError when it cannot.
    bool SaveCollectionToFile(TCollectionEx& List, const QString& FileName);

    // The work stream: written bytes, and the read view over them.
    const QByteArray& Data() const { return FData; }
    void SetData(const QByteArray& Bytes);
    void ClearData();
    qsizetype Position() const { return FPos; }

protected:
    // The bytes being read: the work stream or a caller's buffer.
    void SetReadView(const char* Buf, qsizetype Len);
    // Count is never negative and both terms stay far below 2^62.
    void Need(qsizetype Count) const
    {
        if (Count > FLen - FPos)
            ThrowReadError();
    }
    const char* Take(qsizetype Count)
    {
        Need(Count);
        const char* p = FBuf + FPos;
        FPos += Count;
        return p;
    }
    [[noreturn]] static void ThrowReadError();
    void Put(const void* Bytes, qsizetype Count) { FData.append(static_cast<const char*>(Bytes), Count); }
    bool ReadStringLength(int MaxLen, bool Wide, qsizetype& Bytes);

    QByteArray FData;
    const char* FBuf = nullptr;
    qsizetype FLen = 0;
    qsizetype FPos = 0;
};

// Single-record operations use the first, whole-list operations the second.
class TSerializerObj final : public TSerializer { };
class TSerializerCollection final : public TSerializer { };

// 80-bit x87 extended values, little-endian, to and from double.
void DoubleToExtended(double Value, unsigned char Out[10]);
double ExtendedToDouble(const unsigned char In[10]);
