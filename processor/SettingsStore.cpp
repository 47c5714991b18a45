#include "processor/SettingsStore.h"

#include "platform/AtomicFileReplace.h"
#include "platform/WholeFileRead.h"
#include "processor/OutsideXml.h"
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
} // namespace

SettingsStore::SettingsStore (const juce::File& fileToUse) : file (fileToUse)
{
    if (file == juce::File())
        writable = false;
}

bool SettingsStore::reload()
{
    if (file == juce::File() || ! writable)
        return false;
    if (! file.exists())
        return true;

    juce::MemoryBlock data;
    juce::Result read = juce::Result::ok();
    if (isRegularFile (file) && file.getSize() > (juce::int64) maxFileBytes)
        read = juce::Result::fail ("larger than " + juce::String ((juce::int64) maxFileBytes) + " bytes");
    else if (read = platform::readWholeFile (file, data, maxFileBytes); read.failed())
    {
        // Unreadable for us (permissions, a pipe, a device): not ours to replace.
        writable = false;
        logSettings ("settings file not used and left as it is: " + read.getErrorMessage()
             + ". Settings changed now are not saved.");
        return false;
    }

    std::unique_ptr<juce::XmlElement> root;
    juce::String problem;
    if (read.wasOk())
    {
        OutsideXmlLimits limits;
        limits.maxBytes = maxFileBytes;
        limits.maxDepth = 8;
        auto parsed = parseOutsideXml (data.getData(), data.getSize(), limits);
        root = std::move (parsed.element);
        problem = parsed.error;
        if (root != nullptr && ! root->hasTagName ("PROPERTIES"))
        {
            root.reset();
            problem = "not a settings document";
        }
    }
    else
        problem = read.getErrorMessage();

    if (root == nullptr)
    {
        // As with the bank: keep the damaged file beside the new one, the
        // user's name and trip key may still be read from it.
        auto aside = file.getSiblingFile (file.getFileNameWithoutExtension() + " (unreadable)")
                         .withFileExtension (file.getFileExtension())
                         .getNonexistentSibling (false);
        const auto real = file.isSymbolicLink() ? file.getLinkedTarget() : file;
        if (real.moveFileTo (aside))
        {
            keepToOwner (aside);
            logSettings ("settings file damaged (" + problem + "): moved aside to " + aside.getFullPathName());
        }
        else
        {
            writable = false;
            logSettings ("settings file damaged (" + problem + ") and could not be moved aside; settings changed now are not saved.");
        }
        return false;
    }

    keepToOwner (file);
    juce::StringPairArray loaded { false };
    for (auto* e : root->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = e->getStringAttribute ("name");
        if (name.isEmpty())
            continue;
        if (auto* child = e->getFirstChildElement())
            loaded.set (name, child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            loaded.set (name, e->getStringAttribute ("val"));
    }
    values = loaded;
    return true;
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

    juce::XmlElement root ("PROPERTIES");
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = root.createNewChildElement ("VALUE");
        e->setAttribute ("name", values.getAllKeys()[i]);
        e->setAttribute ("val", values.getAllValues()[i]);
    }

    const auto target = file.isSymbolicLink() ? file.getLinkedTarget() : file;
    target.getParentDirectory().createDirectory();
    const auto text = xmlDocumentText (root);
    // It holds the trip key: readable by the user alone.
    auto result = platform::replaceFileAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8(),
                                                   platform::FileAccess::ownerOnly);
    if (result.failed())
        logSettings ("settings not saved: " + result.getErrorMessage());
    return result.wasOk();
}
} // namespace zal
