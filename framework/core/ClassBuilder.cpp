#include "core/ClassBuilder.h"

TClassBuilderBase::TClassBuilderBase(std::string name, const TClassInfo* parent, const std::type_info& type,
                                     TClassInfo::TFactory factory)
    : FInfo(std::move(name), parent)
{
    FInfo.FType = &type;
    FInfo.FFactory = factory;
    // Room for any class's descriptors from the start: grown one by one, the list
    // would move them all several times over, each time into fresh memory.
    constexpr std::size_t room = 48;
    FInfo.FOwnProps.reserve(room);
}

// The descriptors live in the table's own list, which Finish moves once, before the
// property list points into it.
TPropInfo& TClassBuilderBase::Add(std::string_view name, TTypeKind kind)
{
    TPropInfo& p = FInfo.FOwnProps.emplace_back();
    p.Name = name;
    p.NameKey = CaseBlindKey(name);
    p.Kind = kind;
    return p;
}

void TClassBuilderBase::AddMethod(std::string_view name, TMethodSignature signature, TMethodCode code,
                                  void* (*objectOf)(TPersistent*))
{
    TPublishedMethod& m = FInfo.FMethods.emplace_back();
    m.Name = name;
    m.Signature = signature;
    m.Code = code;
    m.ObjectOf = objectOf;
}

void TClassBuilderBase::NameBoolValues(TPropInfo& p)
{
    static const auto names = std::make_shared<const TEnumNames>(TEnumNames{"False", "True"});
    p.EnumNames = names;
    p.MinValue = 0;
    p.MaxValue = 1;
}

void TClassBuilderBase::NameValues(TPropInfo& p, std::initializer_list<const char*> names)
{
    p.EnumNames = std::make_shared<const TEnumNames>(names.begin(), names.end());
    p.MinValue = 0;
    p.MaxValue = static_cast<std::int64_t>(names.size()) - 1;
}

void TClassBuilderBase::NameValues(TPropInfo& p, const TEnumNames& names)
{
    p.EnumNames = std::make_shared<const TEnumNames>(names);
    p.MinValue = 0;
    p.MaxValue = static_cast<std::int64_t>(names.size()) - 1;
}

void TClassBuilderBase::NameMembers(TPropInfo& p, std::initializer_list<const char*> names)
{
    p.EnumNames = std::make_shared<const TEnumNames>(names.begin(), names.end());
    p.MinValue = 0;
    p.MaxValue = names.size() >= 63 ? INT64_MAX : static_cast<std::int64_t>((std::uint64_t{1} << names.size()) - 1);
}

void TClassBuilderBase::ShareIdents(TPropInfo& p, const std::shared_ptr<const TIdentTable>& idents)
{
    p.Idents = idents;
}

void TClassBuilderBase::OwnIdents(TPropInfo& p, TIdentTable idents)
{
    p.Idents = std::make_shared<const TIdentTable>(std::move(idents));
}

TClassInfo TClassBuilderBase::Finish()
{
    // The table keeps only what it holds.
    FInfo.FOwnProps.shrink_to_fit();
    FInfo.FMethods.shrink_to_fit();
    FInfo.Seal();
    return std::move(FInfo);
}
