#include "processor/SettingsStore.h"

#include "platform/WholeFileRead.h"
#include "processor/XmlDocumentText.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace zal
{
namespace
{
void logSettings (const juce::String& text)
{
    juce::Logger::writeToLog ("ZAL3: " + text);
}

// Regular files can be moved aside; anything else at the path (a pipe, a
// device, a folder) is not our data and stays where it is.
bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

// The file holds the trip key: it is readable by its owner alone, whatever
// mode it had, also when nothing in it changes and it is not written again.
void keepToOwner (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode) || (info.st_mode & 077) == 0)
        return;
    if (::chmod (path.toRawUTF8(), info.st_mode & 0600) != 0)
        logSettings ("settings file " + path + " stays readable by others: " + juce::String (std::strerror (errno)));
}

juce::StringPairArray valuesOf (const juce::XmlElement& root)
{
    juce::StringPairArray values { false };
    for (auto* e : root.getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = e->getStringAttribute ("name");
        if (name.isEmpty())
            continue;
        const juce::XmlElement* element = nullptr;
        for (auto* child = e->getFirstChildElement(); child != nullptr && element == nullptr; child = child->getNextElement())
            if (! child->isTextElement())
                element = child;
        if (element != nullptr)
            values.set (name, xmlDocumentText (*element, juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            values.set (name, e->getStringAttribute ("val"));
    }
    return values;
}
} // namespace

SettingsFileRead readSettingsFile (const juce::File& file, const OutsideXmlLimits& limits)
{
    SettingsFileRead result;
    if (! file.exists())
        return result;

    if (isRegularFile (file) && file.getSize() > (juce::int64) limits.maxBytes)
    {
        result.outcome = SettingsFileRead::Outcome::damaged;
        result.problem = "larger than " + juce::String ((juce::int64) limits.maxBytes) + " bytes";
        return result;
    }
    juce::MemoryBlock data;
    if (auto read = platform::readWholeFile (file, data, limits.maxBytes); read.failed())
    {
        // A file that grew past the cap while it was read is damaged like one
        // that was too large; one we cannot read (permissions, a pipe, a
        // device) is not ours.
        result.outcome = isRegularFile (file) && file.getSize() > (juce::int64) limits.maxBytes
                             ? SettingsFileRead::Outcome::damaged
                             : SettingsFileRead::Outcome::unreadable;
        result.problem = read.getErrorMessage();
        return result;
    }

    const auto parsed = parseOutsideXml (data.getData(), data.getSize(), limits);
    result.outcome = SettingsFileRead::Outcome::damaged;
    if (parsed.element == nullptr)
        result.problem = parsed.error;
    else if (! parsed.element->hasTagName ("PROPERTIES"))
        result.problem = "not a settings document";
    else
    {
        result.outcome = SettingsFileRead::Outcome::read;
        result.values = valuesOf (*parsed.element);
    }
    return result;
}

juce::File moveSettingsFileAside (const juce::File& file)
{
    const auto aside = file.getSiblingFile (file.getFileNameWithoutExtension() + " (unreadable)")
                           .withFileExtension (file.getFileExtension())
                           .getNonexistentSibling (false);
    const auto real = file.isSymbolicLink() ? file.getLinkedTarget() : file;
    return real.moveFileTo (aside) ? aside : juce::File();
}

juce::Result writeSettingsFile (const juce::File& file, const juce::StringPairArray& values,
                                const OutsideXmlLimits& limits, platform::FileAccess access)
{
    juce::XmlElement root ("PROPERTIES");
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = root.createNewChildElement ("VALUE");
        e->setAttribute ("name", values.getAllKeys()[i]);
        e->setAttribute ("val", values.getAllValues()[i]);
    }
    const auto text = xmlDocumentText (root);
    const auto* bytes = text.toRawUTF8();
    const auto numBytes = text.getNumBytesAsUTF8();

    // What the next read would refuse is never written: the file that was
    // there is worth more than one that would be set aside.
    if (const auto back = parseOutsideXml (bytes, numBytes, limits); back.element == nullptr)
        return juce::Result::fail ("it would not be read back (" + back.error + "); the file on disk stays as it was");

    const auto target = file.isSymbolicLink() ? file.getLinkedTarget() : file;
    target.getParentDirectory().createDirectory();
    return platform::replaceFileAtomically (file, bytes, numBytes, access);
}

OutsideXmlLimits SettingsStore::readLimits()
{
    OutsideXmlLimits limits;
    limits.maxBytes = maxFileBytes;
    limits.maxDepth = 8;
    return limits;
}

SettingsStore::SettingsStore (const juce::File& fileToUse) : file (fileToUse)
{
    if (file == juce::File())
        writable = false;
}

bool SettingsStore::reload()
{
    if (file == juce::File() || ! writable)
        return false;

    auto read = readSettingsFile (file, readLimits());
    switch (read.outcome)
    {
        case SettingsFileRead::Outcome::missing:
            return true;

        case SettingsFileRead::Outcome::read:
            keepToOwner (file);
            values = read.values;
            return true;

        case SettingsFileRead::Outcome::unreadable:
            writable = false;
            logSettings ("settings file not used and left as it is: " + read.problem
                         + ". Settings changed now are not saved.");
            return false;

        case SettingsFileRead::Outcome::damaged:
            break;
    }

    // As with the bank: keep the damaged file beside the new one, the
    // user's name and trip key may still be read from it.
    if (const auto aside = moveSettingsFileAside (file); aside != juce::File())
    {
        keepToOwner (aside);
        logSettings ("settings file damaged (" + read.problem + "): moved aside to " + aside.getFullPathName());
    }
    else
    {
        writable = false;
        logSettings ("settings file damaged (" + read.problem + ") and could not be moved aside; settings changed now are not saved.");
    }
    return false;
}

juce::String SettingsStore::getValue (const juce::String& key, const juce::String& fallback) const
{
    return values.containsKey (key) ? values[key] : fallback;
}

void SettingsStore::setValue (const juce::String& key, const juce::String& value)
{
    values.set (key, value);
}

bool SettingsStore::save()
{
    if (! writable)
        return false;

    // It holds the trip key: readable by the user alone.
    const auto result = writeSettingsFile (file, values, readLimits(), platform::FileAccess::ownerOnly);
    if (result.failed())
        logSettings ("settings not saved to " + file.getFullPathName() + ": " + result.getErrorMessage());
    return result.wasOk();
}
} // namespace zal
