#pragma once
// BDMV/MovieObject.bdmv: the list of HDMV movie objects, its version and an optional extension
// data block. Commands are read in their normalised form.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "TMBError.h"
#include "TMDExtensionSet.h"
#include "TMDFileObjectProtocol.h"
#include "TMDMovieObject.h"
#include "TMDObject.h"

class TMDContent;

class TMDMovieObjectFile : public TMDObject, public TMDFileObjectProtocol {
    TMB_TRANSACTION_CLASS(TMDMovieObjectFile, TMDObject)
public:
    static constexpr uint32_t version0100 = 0x30313030;
    static constexpr uint32_t version0200 = 0x30323030;
    static constexpr std::size_t headerLength = 50;
    static constexpr std::size_t recordHeaderLength = 4;

    TMB_PROPERTY_READONLY(uint32_t, versionNumber, VersionNumber)
    TMB_ARRAY_PROPERTY_READONLY(TMDMovieObject, movieObjects, MovieObjects, TMBProperty::inverse("movieObjectFile"))
    TMB_OBJECT_PROPERTY(TMDExtensionSet, extensionSet, ExtensionSet)
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, content)
    TMBRef<TMDContent> content() const;

    // An empty file of version "0200".
    static TMBRef<TMDMovieObjectFile> movieObjectFileWithRootObject(const TMBTransactionObject* rootObject);
    // Parses a whole file; null with an error naming the problem when the bytes are not valid.
    static TMBRef<TMDMovieObjectFile> movieObjectFileWithData(std::span<const uint8_t> data,
                                                              const TMBTransactionObject* rootObject,
                                                              TMBErrorRef* error = nullptr);
    // Builds one movie object from its flag byte and its commands (12 bytes each, normalised).
    static TMBRef<TMDMovieObject> movieObjectWithMovieObjectData(uint8_t flags, std::span<const uint8_t> commandData,
                                                                 std::size_t commandCount,
                                                                 const TMBTransactionObject* rootObject);
    // None only when a count does not fit its 16-bit field.
    std::shared_ptr<const TMBValue::Bytes> asFileData() const override;

    // Only "0100" and "0200" (raises "Invalid movie object file version number" otherwise).
    void setVersionNumber(uint32_t versionNumber);
    // Change the list and give every movie object from the changed position on its new index.
    void insertObjectInMovieObjectsAtIndex(const TMBRef<TMDMovieObject>& movieObject, std::size_t index);
    void removeObjectFromMovieObjectsAtIndex(std::size_t index);
    // The mutating view of `movieObjects` goes through the operations above.
    bool hasOwnListOperations(std::string_view key) const override { return key == "movieObjects"; }
    void insertListObject(std::string_view key, const TMBValue& object, std::size_t index) override;
    void removeListObject(std::string_view key, std::size_t index) override;
    void replaceListObject(std::string_view key, std::size_t index, const TMBValue& object) override;

private:
    bool readFromData(std::span<const uint8_t> data, TMBErrorRef* error);
    void renumberMovieObjectsFromIndex(std::size_t index);
};
