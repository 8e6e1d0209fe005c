// tarvix-levels: proves the shipped levels winnable (see level_checker.h).
//
//   tarvix-levels check [--level N] [--content-dir DIR] [--solutions DIR | --no-write]
//                       [--step DEGREES] [--max-trials N] [--jobs N] [--verbose] [--markdown] [--needs]
//
// Prints one table row per level (winnable, fewest bullets found, ease, the
// trials it took) and writes each winning input to the solutions folder
// (content/solutions/ of the content root by default) as levelNN.input, in
// the play driver's --input format. Exit 0 when every level checked is
// winnable, 1 when one is not (or the game could not be composed), 2 on a
// bad command line. With --needs, a level whose LevelNotes name an object it
// needs is searched again without each such object, and a win found then
// fails the check too; each object the notes say hinders is taken out the
// same way, and the level must come out easier without it (a higher ease,
// fewer shots or more single shots that kill), else the check fails. --markdown prints the table as Markdown.

#include "tools/levels/level_checker.h"

#include "engine/data/loader.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <iostream>

int main(int argc, char** argv) {
  CLI::App app{"Plays the game's levels headless and proves each one winnable"};
  app.require_subcommand(1);

  levels::CheckOptions options;
  std::string contentDir, solutionsDir;
  bool noWrite = false;
  CLI::App* check = app.add_subcommand("check", "search winning shots for every level (or one) and write them down");
  check->add_option("--level", options.onlyLevel, "check only this one-based level")->check(CLI::PositiveNumber);
  check->add_option("--content-dir", contentDir, "the content folder (default: the game's)");
  auto* solutions = check->add_option("--solutions", solutionsDir, "where the levelNN.input files go "
                                                                   "(default: solutions/ in the content folder)");
  check->add_flag("--no-write", noWrite, "write no solution file")->excludes(solutions);
  check->add_option("--step", options.sweepStep, "degrees between the sweep's directions (default 2)")
      ->check(CLI::Range(0.25f, 30.0f));
  check->add_option("--max-trials", options.maxTrialsPerLevel, "trials per level before giving up (default 3000)")
      ->check(CLI::PositiveNumber);
  check->add_flag("--verbose", options.verbose, "progress on stderr");
  check->add_option("--jobs", options.jobs, "levels checked at once, each on its own thread (default: one per core)")
      ->check(CLI::PositiveNumber);
  bool markdown = false;
  check->add_flag("--markdown", markdown, "print the levels as a Markdown table (for the README)");
  check->add_flag("--needs", options.checkNeeds,
                  "also search each level with each object its LevelNotes name taken out: without one of its "
                  "_needs it must not win; without one of its _hinders it must still win and be easier (ease "
                  "up, fewest shots down or more single shots killing; the figures are printed)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  if (!contentDir.empty()) {
    options.contentDir = contentDir;
    engine::SetDefaultContentRoot(contentDir);
  }
  if (!noWrite) {
    options.solutionsDir = solutionsDir.empty() ? engine::DefaultContentRoot() / "solutions"
                                                : std::filesystem::path(solutionsDir);
  }
  const levels::CheckReport report = levels::Check(options, std::cerr);
  if (markdown) {
    levels::PrintMarkdown(report, std::cout);
  } else {
    levels::PrintReport(report, std::cout);
    // The wall time varies from run to run: it stays out of the table, which does not.
    std::cerr << fmt::format("checked in {:.1f} s\n", report.wallSeconds);
  }
  return report.AllWinnable() && report.AllNeedsShown() ? 0 : 1;
}
