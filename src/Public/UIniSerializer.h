#pragma once
#include <QString>

#include <stdexcept>

class TRecord;

// Raised for a call without file name, section or object.
class EIniSerializerError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills a record from an ini section, one key per published property name.
class TIniSerializer final {
public:
    // Every published property in name order: integers from the key's integer
    // value (0 when missing or no number), enumerations from its Boolean value
    // (False), floats from its float value (0), strings from its text (empty).
    // A class without published properties gives False and reads nothing.
    static bool ReadObject(const QString& FileName, TRecord* Obj, const QString& Section);
};
