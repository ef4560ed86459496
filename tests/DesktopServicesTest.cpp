/*
 * Puts a shell script named xdg-open first on PATH that writes its first argument to a file. It
 * then opens an address full of shell substitutions and checks that the script received the
 * address byte for byte. It also checks that no substitution ran, because the marker file never
 * appears.
 */
#include "ui/DesktopServices.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The browser opener gets the address as one argument: shell syntax inside it (a '$(...)' or a
// backquote in an install path) is text, never a command.
TEST (DesktopServices, OpensTheAddressWithoutAShell)
{
    const juce::TemporaryFile folder;
    const auto dir = folder.getFile();
    ASSERT_TRUE (dir.createDirectory());
    const auto record = dir.getChildFile ("opened.txt");
    const auto marker = dir.getChildFile ("ran");

    const auto opener = dir.getChildFile ("xdg-open");
    // printf '%s' with a quoted "$1" writes exactly the argument received, with no trailing
    // newline, so the record can be compared to the address with EXPECT_EQ.
    opener.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + record.getFullPathName() + "'\n",
                             false, false, "\n");
    ASSERT_TRUE (opener.setExecutePermission (true));

    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // With the temporary folder first on PATH, a lookup of xdg-open finds this script before any
    // installed one.
    setenv ("PATH", (dir.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    const juce::String address = "https://example.org/$(touch " + marker.getFullPathName() + ")`touch "
                                 + marker.getFullPathName() + "`";
    DesktopServices::openInDefaultBrowser (juce::URL::createWithoutParsing (address));

    // Polls for up to 200 x 10 ms = 2 s; the file can exist before printf has finished, hence the
    // extra 50 ms before PATH is restored.
    for (int i = 0; i < 200 && ! record.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    juce::Thread::sleep (50);
    setenv ("PATH", oldPath.toRawUTF8(), 1);

    EXPECT_EQ (record.loadFileAsString(), address);
    EXPECT_FALSE (marker.exists());
    dir.deleteRecursively();
}
