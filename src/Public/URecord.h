#pragma once
// Published properties of record classes.
//
// A record's schema is its table of published properties: name, kind and
// accessors. The serializer, the ini reader, the copy operations and the
// data-set operations work from that table only. The table is sorted once per
// class by the record name rule (see ComparePropNames); the wire order is the
// table order.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>


enum class TTypeKind : uint8_t {
    Integer,     // ordinal with OrdType
    Int64,
    Enumeration, // Boolean included
    Float,       // with FloatType
    DateTime,    // double: days since 1899-12-30
    String,      // 8-bit code page text
    WideString,  // UTF-16
    Other        // neither written nor read
};

enum class TOrdType : uint8_t { SByte, UByte, SWord, UWord, SLong, ULong };
enum class TFloatType : uint8_t { Single, Double, Extended, Comp, Currency };

class TRecord;

struct TPropInfo {
    QString Name;
    TTypeKind Kind = TTypeKind::Other;
    TOrdType OrdType = TOrdType::SLong;
    TFloatType FloatType = TFloatType::Double;

    // Integer, Int64 and Enumeration use the integer pair; Float and DateTime
    // the float pair; String and WideString the string pair.
    int64_t (*GetInt)(const TRecord&) = nullptr;
    void (*SetInt)(TRecord&, int64_t) = nullptr;
    double (*GetFloat)(const TRecord&) = nullptr;
    void (*SetFloat)(TRecord&, double) = nullptr;
    QString (*GetStr)(const TRecord&) = nullptr;
    void (*SetStr)(TRecord&, const QString&) = nullptr;

    bool IsIntegral() const
    {
        return Kind == TTypeKind::Integer || Kind == TTypeKind::Int64 || Kind == TTypeKind::Enumeration;
    }
    bool IsFloat() const { return Kind == TTypeKind::Float || Kind == TTypeKind::DateTime; }
    bool IsString() const { return Kind == TTypeKind::String || Kind == TTypeKind::WideString; }
};

// Names compare character by character after clearing bit 5 of each 8-bit
// code, by unsigned value; a prefix sorts first. Returns <0, 0, >0.
int ComparePropNames(const QString& a, const QString& b);

class TPropTable {
public:
    TPropTable() = default;
    // Base properties (inherited ones) come first in declaration; the final
    // order is the sorted one either way.
    TPropTable(std::initializer_list<TPropInfo> props, const TPropTable* base = nullptr);

    const std::vector<TPropInfo>& Props() const { return FProps; }
    int Count() const { return int(FProps.size()); }
    bool IsEmpty() const { return FProps.empty(); }
    const TPropInfo& operator[](int i) const { return FProps[size_t(i)]; }
    auto begin() const { return FProps.begin(); }
    auto end() const { return FProps.end(); }

    // ASCII case-insensitive lookup; nullptr when absent.
    const TPropInfo* Find(const QString& name) const;

private:
    std::vector<TPropInfo> FProps;
};

// Base of every record class: gives its class name and property table.
class TRecord {
public:
    virtual ~TRecord() = default;
    virtual const TPropTable& Props() const = 0;
    virtual QString ClassName() const = 0;
};

// Declares the schema accessors inside a record class:
//   class TUpdateItem : public TCollectionItemEx { VEL_RECORD(TUpdateItem) ... };
// and in the source file:
//   const TPropTable& TUpdateItem::StaticProps() { static const TPropTable t{...}; return t; }
#define VEL_RECORD(Cls)                                                                                     \
public:                                                                                                     \
    static const ::TPropTable& StaticProps();                                                          \
    const ::TPropTable& Props() const override { return StaticProps(); }                               \
    QString ClassName() const override { return QStringLiteral(#Cls); }                                     \
                                                                                                            \
private:

namespace recdetail {

template <class T> struct MemberTraits;
template <class C, class V> struct MemberTraits<V C::*> {
    using Class = C;
    using Value = V;
};

template <class V> constexpr TTypeKind KindOf()
{
    if constexpr (std::is_same_v<V, bool> || std::is_enum_v<V>)
        return TTypeKind::Enumeration;
    // By width, not by name: int64_t, qint64 (long long) and long are
    // distinct types of the same size.
    else if constexpr (std::is_integral_v<V> && sizeof(V) == 8)
        return TTypeKind::Int64;
    else if constexpr (std::is_integral_v<V>)
        return TTypeKind::Integer;
    else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>)
        return TTypeKind::Float;
    else if constexpr (std::is_same_v<V, QString>)
        return TTypeKind::String;
    else
        return TTypeKind::Other;
}

template <class V> constexpr TOrdType OrdOf()
{
    if constexpr (sizeof(V) == 1)
        return std::is_signed_v<V> ? TOrdType::SByte : TOrdType::UByte;
    else if constexpr (sizeof(V) == 2)
        return std::is_signed_v<V> ? TOrdType::SWord : TOrdType::UWord;
    else
        return std::is_signed_v<V> ? TOrdType::SLong : TOrdType::ULong;
}

} // namespace recdetail

// A published property backed by a data member. The kind follows the member's
// type: bool and enums are enumerations, int32 integers, double floats,
// QString 8-bit strings. Use PropDateTime for date-times and PropWide for
// wide strings.
template <auto M> TPropInfo PropField(const char* name, TTypeKind kind = TTypeKind::Other)
{
    using Tr = recdetail::MemberTraits<decltype(M)>;
    using C = typename Tr::Class;
    using V = typename Tr::Value;
    TPropInfo p;
    p.Name = QString::fromLatin1(name);
    p.Kind = kind == TTypeKind::Other ? recdetail::KindOf<V>() : kind;
    if constexpr (std::is_same_v<V, bool> || std::is_enum_v<V> || std::is_integral_v<V>) {
        if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>)
            p.OrdType = recdetail::OrdOf<V>();
        p.GetInt = [](const TRecord& r) -> int64_t { return int64_t(static_cast<const C&>(r).*M); };
        p.SetInt = [](TRecord& r, int64_t v) {
            if constexpr (std::is_same_v<V, bool>)
                static_cast<C&>(r).*M = (v & 0xFF) != 0;
            else
                static_cast<C&>(r).*M = static_cast<V>(v);
        };
    } else if constexpr (std::is_floating_point_v<V>) {
        p.FloatType = std::is_same_v<V, float> ? TFloatType::Single : TFloatType::Double;
        p.GetFloat = [](const TRecord& r) -> double { return double(static_cast<const C&>(r).*M); };
        p.SetFloat = [](TRecord& r, double v) { static_cast<C&>(r).*M = static_cast<V>(v); };
    } else if constexpr (std::is_same_v<V, QString>) {
        p.GetStr = [](const TRecord& r) -> QString { return static_cast<const C&>(r).*M; };
        p.SetStr = [](TRecord& r, const QString& v) { static_cast<C&>(r).*M = v; };
    } else {
        static_assert(sizeof(V) == 0, "unsupported published property type");
    }
    return p;
}

template <auto M> TPropInfo PropDateTime(const char* name) { return PropField<M>(name, TTypeKind::DateTime); }
template <auto M> TPropInfo PropWide(const char* name) { return PropField<M>(name, TTypeKind::WideString); }

// A float property with a stored width other than its member's: single,
// extended, comp or currency over a double member.
template <auto M> TPropInfo PropFloat(const char* name, TFloatType type)
{
    TPropInfo p = PropField<M>(name, TTypeKind::Float);
    p.FloatType = type;
    return p;
}

// A published property read and written through member functions
// (getter returning V, setter taking V or const V&).
template <auto Get, auto Set, class V, class C>
TPropInfo PropAccessor(const char* name, TTypeKind kind = TTypeKind::Other)
{
    TPropInfo p;
    p.Name = QString::fromLatin1(name);
    p.Kind = kind == TTypeKind::Other ? recdetail::KindOf<V>() : kind;
    if constexpr (std::is_same_v<V, bool> || std::is_enum_v<V> || std::is_integral_v<V>) {
        if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>)
            p.OrdType = recdetail::OrdOf<V>();
        p.GetInt = [](const TRecord& r) -> int64_t { return int64_t((static_cast<const C&>(r).*Get)()); };
        p.SetInt = [](TRecord& r, int64_t v) {
            if constexpr (std::is_same_v<V, bool>)
                (static_cast<C&>(r).*Set)((v & 0xFF) != 0);
            else
                (static_cast<C&>(r).*Set)(static_cast<V>(v));
        };
    } else if constexpr (std::is_floating_point_v<V>) {
        p.FloatType = std::is_same_v<V, float> ? TFloatType::Single : TFloatType::Double;
        p.GetFloat = [](const TRecord& r) -> double { return double((static_cast<const C&>(r).*Get)()); };
        p.SetFloat = [](TRecord& r, double v) { (static_cast<C&>(r).*Set)(static_cast<V>(v)); };
    } else if constexpr (std::is_same_v<V, QString>) {
        p.GetStr = [](const TRecord& r) -> QString { return (static_cast<const C&>(r).*Get)(); };
        p.SetStr = [](TRecord& r, const QString& v) { (static_cast<C&>(r).*Set)(v); };
    } else {
        static_assert(sizeof(V) == 0, "unsupported published property type");
    }
    return p;
}

