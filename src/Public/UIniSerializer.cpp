/*
 * Fills a record's properties from one ini section, looking each key up by property name.
 * ReadObject checks its arguments, walks the record's property table and hands each entry to
 * ReadProperty, which picks the ini read and the setter by property kind.
 */
#include "UIniSerializer.h"

#include "UIniFile.h"
#include "URecord.h"

namespace {

void ReadProperty(const TIniFile& ini, const QString& section, TRecord& obj, const TPropInfo& p)
{
    switch (p.Kind) {
    case TTypeKind::Integer:
        p.SetInt(obj, ini.ReadInteger(section, p.Name, 0));
        break;
    case TTypeKind::Int64:
        p.SetInt(obj, ini.ReadInt64(section, p.Name, 0));
        break;
    case TTypeKind::Enumeration:
        // An enumeration goes through a Boolean read, so it only ever receives ordinal 0 or 1.
        p.SetInt(obj, ini.ReadBool(section, p.Name, false) ? 1 : 0);
        break;
    case TTypeKind::Float:
    case TTypeKind::DateTime:
        p.SetFloat(obj, ini.ReadFloat(section, p.Name, 0));
        break;
    case TTypeKind::String:
    case TTypeKind::WideString:
        p.SetStr(obj, ini.ReadString(section, p.Name, QString()));
        break;
    case TTypeKind::Other:
        // Other kinds are skipped and keep their current value.
        break;
    }
}

} // namespace

bool TIniSerializer::ReadObject(const QString& FileName, TRecord* Obj, const QString& Section)
{
    if (FileName.isEmpty())
        throw EIniSerializerError("FileName is null");
    if (Section.isEmpty())
        throw EIniSerializerError("Section is null");
    if (!Obj)
        throw EIniSerializerError("obj is null");
    const TPropTable& props = Obj->Props();
    if (props.IsEmpty())
        return false;
    const TIniFile ini(FileName);
    for (const TPropInfo& p : props)
        ReadProperty(ini, Section, *Obj, p);
    return true;
}
