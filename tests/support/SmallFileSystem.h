#pragma once

// A disk that can be filled to its last byte without touching any other: a small tmpfs mounted
// on a fresh folder for the life of the object, and unmounted after. Mounting needs root (or
// the right to mount); where it cannot be made, whyNot() says why and the test skips.
#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport
{
class SmallFileSystem
{
public:
    explicit SmallFileSystem (int kilobytes = 256)
    {
        folder.createDirectory();
        const auto options = "size=" + juce::String (kilobytes) + "k";

        if (mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.toRawUTF8()) == 0)
            mounted = true;
        else
            reason = "cannot mount a small tmpfs to fill (" + juce::String (std::strerror (errno)) + "); this needs root";
    }

    ~SmallFileSystem()
    {
        if (mounted)
            umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);

        folder.deleteRecursively();
    }

    bool isMounted() const { return mounted; }
    juce::String whyNot() const { return reason; }
    juce::File getFolder() const { return folder; }

    /** Gives the mounted disk a new size, keeping what it holds: room, after a test filled it. */
    bool resize (int kilobytes) const
    {
        const auto options = "size=" + juce::String (kilobytes) + "k";
        return mounted && mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV | MS_NOEXEC,
                                 options.toRawUTF8()) == 0;
    }

    /** Takes every byte left with a file of its own; true once a write found the disk full. */
    bool fill() const
    {
        const auto descriptor = open (folder.getChildFile ("filler").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (descriptor < 0)
            return false;

        const char zeros[4096] {};

        while (write (descriptor, zeros, sizeof (zeros)) > 0)
        {
        }

        const auto full = errno == ENOSPC;
        close (descriptor);
        return full;
    }

private:
    juce::File folder = juce::File::createTempFile ("small-disk");
    bool mounted = false;
    juce::String reason;

    JUCE_DECLARE_NON_COPYABLE (SmallFileSystem)
};
} // namespace testsupport
