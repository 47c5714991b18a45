/*
 * Turns ids and relative paths into files under one base folder, and such files back into ids. Ids
 * are decoded to a path first; then ids, paths and child names go through the same two steps: the
 * text is cleaned component by component, and the result is checked against the base, once as text
 * and once with links resolved. A refusal comes back as an empty optional or an empty id. The
 * checks describe the disk at the moment of the call.
 */
#include "KdLocalSandbox.h"

#include <filesystem>
#include <system_error>

namespace kdjuce
{
namespace
{
std::filesystem::path toPath(const juce::File& file)
{
    return std::filesystem::path(file.getFullPathName().toStdString());
}

// The path with every existing part's symbolic links resolved.
std::optional<std::filesystem::path> realPath(const std::filesystem::path& path)
{
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(path, error);
    if (error)
        return std::nullopt;
    return resolved;
}

// Compares whole components, so "/a/bc" is not within "/a/b" although the text starts the same. A
// folder counts as within itself. Works on the text alone, so callers resolve links first where
// they matter.
bool isWithin(const std::filesystem::path& candidate, const std::filesystem::path& folder)
{
    auto c = candidate.lexically_normal();
    auto f = folder.lexically_normal();
    auto ci = c.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++ci)
    {
        if (fi->empty()) // trailing separator of the folder
            break;
        if (ci == c.end() || *ci != *fi)
            return false;
    }
    return true;
}
} // namespace

KdLocalSandbox::KdLocalSandbox(juce::File base) : baseFolder(std::move(base)) {}

bool KdLocalSandbox::isBaseFolder(const juce::File& file) const
{
    return file.getFullPathName() == baseFolder.getFullPathName();
}

std::optional<juce::MemoryBlock> KdLocalSandbox::decodeBase64(const juce::String& text)
{
    if (text.isEmpty() || text.length() % 4 != 0
        || ! text.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="))
        return std::nullopt;
    // Re-encoding catches what the decoder lets through: "QR==" yields the same byte as "QQ==",
    // encodes back to "QQ==" and is refused, so one entry can't have two ids.
    juce::MemoryOutputStream decoded;
    if (! juce::Base64::convertFromBase64(decoded, text))
        return std::nullopt;
    // Only the canonical form: no stray padding, no unused bits set.
    if (juce::Base64::toBase64(decoded.getData(), decoded.getDataSize()) != text)
        return std::nullopt;
    return decoded.getMemoryBlock();
}

std::optional<juce::File> KdLocalSandbox::fileForId(const juce::String& id, LastLink last) const
{
    if (id.isEmpty() || id == "root")
        return baseFolder;
    auto bytes = decodeBase64(id);
    if (! bytes || bytes->getSize() == 0)
        return std::nullopt;
    auto* data = static_cast<const char*>(bytes->getData());
    const auto size = bytes->getSize();
    // A zero byte would end the text early and hide whatever follows it.
    for (size_t i = 0; i < size; ++i)
        if (data[i] == 0)
            return std::nullopt;
    if (! juce::CharPointer_UTF8::isValidString(data, static_cast<int>(size)))
        return std::nullopt;
    return resolve(baseFolder, juce::String::fromUTF8(data, static_cast<int>(size)), last);
}

std::optional<juce::File> KdLocalSandbox::fileForPath(const juce::String& path, LastLink last) const
{
    return resolve(baseFolder, path, last);
}

std::optional<juce::File> KdLocalSandbox::childOf(const juce::File& folder, const juce::String& name, LastLink last) const
{
    // The folder itself must resolve inside the base whatever the caller passes; last applies to
    // the child only.
    if (! staysInside(folder, LastLink::follow))
        return std::nullopt;
    return resolve(folder, name, last);
}

std::optional<juce::File> KdLocalSandbox::resolve(const juce::File& start, const juce::String& relative, LastLink last) const
{
    // Absolute paths and home-relative ones ("~", "~user") never name a child.
    if (relative.startsWithChar('/') || relative.startsWithChar('\\') || relative.startsWithChar('~'))
        return std::nullopt;
    if (relative.containsChar(0))
        return std::nullopt;

    juce::StringArray parts;
    parts.addTokens(relative, "/\\", "");
    juce::StringArray kept;
    for (auto& part : parts)
    {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
        {
            // ".." is settled on the text before links are looked at: "a/../b" becomes "b", while
            // "a/../../b" fails at the second "..".
            if (kept.isEmpty())
                return std::nullopt; // never climbs above where it started
            kept.remove(kept.size() - 1);
            continue;
        }
        kept.add(part);
    }

    if (kept.isEmpty())
        return staysInside(start, last) ? std::optional<juce::File>(start) : std::nullopt;

    // Built as text: getChildFile would treat a leading "~" or "/" as absolute.
    const juce::File candidate(start.getFullPathName() + "/" + kept.joinIntoString("/"));
    if (! staysInside(candidate, last))
        return std::nullopt;
    return candidate;
}

bool KdLocalSandbox::staysInside(const juce::File& candidate, LastLink last) const
{
    const auto base = toPath(baseFolder);
    const auto path = toPath(candidate);
    if (! isWithin(path, base))
        return false;

    // The base may itself lie behind a link, so both sides are resolved before they are compared.
    const auto realBase = realPath(base);
    if (! realBase)
        return false;

    // Resolving the path here would follow the link to its target, so only the parent has to lie
    // inside.
    if (last == LastLink::dontFollow && path != base && std::filesystem::is_symlink(std::filesystem::symlink_status(path)))
    {
        const auto realParent = realPath(path.parent_path());
        return realParent && isWithin(*realParent, *realBase);
    }

    // Parts that don't exist yet are kept as written, so a file about to be created can pass.
    const auto real = realPath(path);
    return real && isWithin(*real, *realBase);
}

juce::String KdLocalSandbox::idForFile(const juce::File& file) const
{
    if (file.getFullPathName().isEmpty() || ! (file.exists() || file.isSymbolicLink()))
        return {};
    if (isBaseFolder(file))
        return "root";
    if (! file.isAChildOf(baseFolder))
        return {};
    const auto relative = file.getRelativePathFrom(baseFolder).replaceCharacter('/', '\\');
    const auto utf8 = relative.toUTF8();
    // sizeInBytes counts the terminating zero, which fileForId would refuse. For "a/b" the bytes
    // of "a\b" give "YVxi".
    return juce::Base64::toBase64(utf8.getAddress(), utf8.sizeInBytes() - 1);
}
} // namespace kdjuce
