/*
 * Builds a small XML manifest with pugixml and keeps the serialised bytes in a promiser. The ISAN
 * is first reduced to a content ID of fixed form, and both the ID and the URI are repaired to
 * well-formed UTF-8 before they enter the document.
 */
#include "TMJPromiserManagedCopyBD.h"

#include <algorithm>
#include <sstream>

#include <pugixml.hpp>

TMB_TRANSACTION_CLASS_DEFINE(TMJPromiserManagedCopyBD)

namespace {
constexpr const char* declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr const char* replacementCharacter = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of text, 0 when it is malformed.
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    // The first byte is read unchecked, so text must not be empty; the loop in validUtf8 ensures
    // that.
    const uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    // C0 and C1 could only begin overlong forms, F5 and above would exceed U+10FFFF, and 80 to BF
    // are continuation bytes, so none of them may lead.
    std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    // The size check also keeps the reads of the following bytes inside the text.
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;                     // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return 0;                    // surrogate
    if (lead == 0xF0 && byte(1) < 0x90) return 0;                     // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;                    // beyond U+10FFFF
    return length;
}

// The text as well-formed UTF-8: each byte that starts no valid sequence becomes U+FFFD.
std::string validUtf8(std::string_view text) {
    std::string valid;
    while (!text.empty()) {
        const std::size_t length = utf8SequenceLength(text);
        if (length == 0) valid += replacementCharacter;
        else valid.append(text.substr(0, length));
        // A malformed lead consumes one byte only, so what follows is examined afresh: 41 C3 42
        // becomes A, U+FFFD, B.
        text.remove_prefix(std::max<std::size_t>(length, 1));
    }
    return valid;
}
}  // namespace

std::string TMJPromiserManagedCopyBD::contentIdWithVolumeISAN(const std::string& volumeISAN) {
    std::string isan = volumeISAN;
    isan.erase(std::remove(isan.begin(), isan.end(), '-'), isan.end());
    const std::string root = isan.size() < 17 ? std::string(16, '0') : isan.substr(0, 16);
    // Index 16, the check character between root and version, is skipped. With 17 to 25 characters
    // the root is kept while the version becomes zeros.
    const std::string version = isan.size() < 26 ? std::string(8, '0') : isan.substr(17, 8);
    return "0x80000000" + root + version;
}

TMBValue::Bytes TMJPromiserManagedCopyBD::fileDataWithVolumeISAN(const std::string& volumeISAN,
                                                                 const std::string& managedCopyURI) {
    pugi::xml_document document;
    pugi::xml_node manifest = document.append_child("mcmfManifest");
    manifest.append_attribute("xmlns").set_value(manifestNamespace);
    // The ID is cut by bytes, which can split a multi-byte character in a malformed ISAN.
    manifest.append_attribute("contentID").set_value(validUtf8(contentIdWithVolumeISAN(volumeISAN)).c_str());
    // Without a URI the manifest consists of the root element and its two attributes.
    if (!managedCopyURI.empty()) {
        manifest.append_child("URIList").append_child("URI").text().set(validUtf8(managedCopyURI).c_str());
        manifest.append_child("MCUALL").append_child("DirectoryName").text().set("\"BDMV\"");
    }
    std::ostringstream text;
    text << declaration;
    // The declaration is already in the stream, and a second one from pugixml would make the XML
    // ill-formed.
    document.save(text, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    const std::string bytes = text.str();
    return TMBValue::Bytes(bytes.begin(), bytes.end());
}

TMBRef<TMJPromiserManagedCopyBD> TMJPromiserManagedCopyBD::promiserWithVolumeISAN(const std::string& volumeISAN,
                                                                                  const std::string& managedCopyURI,
                                                                                  TMBVirtualUDFVolume& volume) {
    return promiserInVolume<TMJPromiserManagedCopyBD>(volume, fileTypeName, 0,
                                                      fileDataWithVolumeISAN(volumeISAN, managedCopyURI), 0);
}
