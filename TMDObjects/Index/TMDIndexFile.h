#pragma once
// BDMV/index.bdmv: the table of titles (first play, top menu, numbered titles), its version, the
// 34-byte application information and an optional extension data block.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "TMBError.h"
#include "TMDExtensionSet.h"
#include "TMDFileObjectProtocol.h"
#include "TMDObject.h"
#include "TMDTitle.h"

class TMDContent;

class TMDIndexFile : public TMDObject, public TMDFileObjectProtocol {
    TMB_TRANSACTION_CLASS(TMDIndexFile, TMDObject)
public:
    static constexpr uint32_t version0100 = 0x30313030;
    static constexpr uint32_t version0200 = 0x30323030;
    static constexpr std::size_t appInfoLength = 34;
    static constexpr std::size_t headerLength = 78;
    static constexpr std::size_t indexesFixedLength = 26;

    TMB_PROPERTY_READONLY(uint32_t, versionNumber, VersionNumber)
    TMB_OBJECT_PROPERTY(TMDExtensionSet, extensionSet, ExtensionSet)
    TMB_PROPERTY_READONLY(TMBValue::Bytes, appInfo, AppInfo)
    TMB_ARRAY_PROPERTY_READONLY(TMDTitle, titles, Titles, TMBProperty::inverse("indexFile"))
    TMB_OBJECT_PROPERTY_READONLY(TMDTitle, firstPlayTitle, FirstPlayTitle, TMBProperty::inverse("indexFile"))
    TMB_OBJECT_PROPERTY_READONLY(TMDTitle, topMenuTitle, TopMenuTitle, TMBProperty::inverse("indexFile"))
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, content)
    TMBRef<TMDContent> content() const;

    // Version "0200", 34 zero bytes of application information, HDMV first play and top menu
    // without movie object, no titles, no extension data.
    static TMBRef<TMDIndexFile> indexFileWithRootObject(const TMBTransactionObject* rootObject);
    // Parses a whole file; null with an error naming the problem when the bytes are not a valid index.
    static TMBRef<TMDIndexFile> indexFileWithData(std::span<const uint8_t> data, const TMBTransactionObject* rootObject,
                                                  TMBErrorRef* error = nullptr);
    std::shared_ptr<const TMBValue::Bytes> asFileData() const override;

    // Only "0100" and "0200" (raises "Invalid index file version number" otherwise).
    void setVersionNumber(uint32_t versionNumber);
    // Exactly 34 bytes (raises "Index file app info length must be 34" otherwise).
    void setAppInfo(const TMBValue::Bytes& appInfo);
    void setFirstPlayTitle(const TMBRef<TMDTitle>& title);
    void setTopMenuTitle(const TMBRef<TMDTitle>& title);
    // Change the titles and renumber every title from the changed position on (number = position + 1).
    void insertObjectInTitlesAtIndex(const TMBRef<TMDTitle>& title, std::size_t index);
    void removeObjectFromTitlesAtIndex(std::size_t index);
    // The mutating view of `titles` goes through the operations above.
    bool hasOwnListOperations(std::string_view key) const override { return key == "titles"; }
    void insertListObject(std::string_view key, const TMBValue& object, std::size_t index) override;
    void removeListObject(std::string_view key, std::size_t index) override;
    void replaceListObject(std::string_view key, std::size_t index, const TMBValue& object) override;

private:
    bool readFromData(std::span<const uint8_t> data, TMBErrorRef* error);
    void renumberTitlesFromIndex(std::size_t index);
};
