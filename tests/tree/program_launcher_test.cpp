// The Qt launcher hands the folder to the opener as one argument, untouched
// by any shell, and only when it is an existing folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

#include "platform/qt_program_launcher.h"
#include "tests/support/temp_tree.h"

namespace quarro::test {
namespace {

class FolderOpening : public ::testing::Test {
 protected:
  FolderOpening() {
    // A stand-in opener that writes its argument count, then each argument
    // ended by a NUL byte, into the file named beside it.
    WriteFileBytes(opener,
                   "#!/bin/sh\n{ echo $#; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$0.out.tmp\"\n"
                   "mv \"$0.out.tmp\" \"$0.out\"\n");
    ::chmod(opener.c_str(), 0755);
  }
  // Every opener a test started has ended and its process object is gone,
  // so nothing is left for the leak check at the end of the test program.
  ~FolderOpening() override {
    EXPECT_TRUE(QTest::qWaitFor([&] { return launcher.RunningOpeners() == 0; }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::string WaitForOutput() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(QString::fromStdString(opener + ".out")); }, 5000));
    return ReadFileBytes(opener + ".out");
  }

  TempTree t;
  const std::string opener = t.Path("opener.sh");
  QtProgramLauncher launcher{QString::fromStdString(opener)};
};

TEST_F(FolderOpening, FolderWithShellCharactersIsOneArgument) {
  const std::string name = "we ird; $(touch PWNED) `touch PWNED` 'q' \"dq\" * & |";
  t.Folder("drive/" + name);
  const std::string folder = t.Path("drive/" + name);
  const LaunchResult result = launcher.OpenFolder(folder);
  ASSERT_TRUE(result.started) << result.problem;
  EXPECT_EQ(WaitForOutput(), "1\n" + folder + std::string(1, '\0'));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(t.Path("drive/PWNED"))));
  EXPECT_FALSE(QFileInfo::exists("PWNED"));
}

TEST_F(FolderOpening, AFileOrAMissingFolderIsNotHandedOver) {
  t.File("drive/run-me.sh", 10);
  for (const std::string& path : {t.Path("drive/run-me.sh"), t.Path("drive/gone")}) {
    const LaunchResult result = launcher.OpenFolder(path);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.problem, "The folder " + path + " cannot be found.");
  }
}

TEST_F(FolderOpening, AnOpenerThatCannotStartIsReported) {
  t.Folder("drive");
  QtProgramLauncher missing(QString::fromStdString(t.Path("no-such-opener")));
  const LaunchResult result = missing.OpenFolder(t.Path("drive"));
  EXPECT_FALSE(result.started);
  EXPECT_NE(result.problem.find("cannot be opened"), std::string::npos) << result.problem;
}

// An opener that starts, then fails, as xdg-open does when nothing can open
// folders: its failure is told later, without the caller waiting for it.
TEST_F(FolderOpening, AnOpenerThatFailsAfterItsStartIsReportedLater) {
  t.Folder("drive");
  const std::string failing = t.Path("failing.sh");
  WriteFileBytes(failing,
                 "#!/bin/sh\nsleep 0.3\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
  ::chmod(failing.c_str(), 0755);
  std::vector<std::string> problems;
  {
    QtProgramLauncher failingLauncher(QString::fromStdString(failing));
    failingLauncher.SetLateProblemSink([&](const std::string& p) { problems.push_back(p); });
    const LaunchResult result = failingLauncher.OpenFolder(t.Path("drive"));
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(problems.empty());  // the opener is still running: nobody waited for it
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !problems.empty(); }, 5000));
  EXPECT_EQ(problems, std::vector<std::string>{"The folder " + t.Path("drive") + " cannot be opened: " + failing +
                                               " ended with a failure (exit code 3): xdg-open: no method available "
                                               "for opening '" +
                                               t.Path("drive") + "'."});

  // An opener that succeeds tells nothing.
  problems.clear();
  launcher.SetLateProblemSink([&](const std::string& p) { problems.push_back(p); });
  ASSERT_TRUE(launcher.OpenFolder(t.Path("drive")).started);
  WaitForOutput();
  QTest::qWait(200);
  EXPECT_TRUE(problems.empty());
}

}  // namespace
}  // namespace quarro::test
