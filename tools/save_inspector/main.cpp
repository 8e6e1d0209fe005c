// tarvix-save: the save inspector for players and support.
//
//   tarvix-save show FILE [--key K --iv V]
//       prints the record as one JSON line (exit 0), or why it cannot (exit 1)
//   tarvix-save write-progress FILE --coins N --levels L [--prepaywall P]
//   tarvix-save write-settings FILE --music on|off --sound on|off --vibration on|off
//       write the file exactly as the game does, atomically (exit 0, or 1 on failure)
//
// The key and the IV come from the defaults, then --config FILE, then the
// environment (TARVIX_SAVE_KEY, TARVIX_SAVE_IV), then --key and --iv. Prefer
// the environment: a command line is visible to other users of the machine.
// Neither value is ever printed. Usage errors exit 2.

#include "core/persistence/records.h"
#include "core/persistence/save_cipher_settings.h"
#include "core/persistence/save_file.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

namespace {

const char* Bool(bool value) { return value ? "true" : "false"; }

std::string MinigameJson(const Core::MinigameData& data) {
  return "\"LevelsCompleted\":" + std::to_string(data.LevelsCompleted) +
         ",\"PrePaywallLevelsCompleted\":" + std::to_string(data.PrePaywallLevelsCompleted);
}

std::string ToJson(const Core::SaveRecord& record, bool nullTarvixData) {
  if (const auto* game = dynamic_cast<const Core::GameData*>(&record)) {
    std::string tarvix = nullTarvixData || !game->TarvixData ? "null" : "{" + MinigameJson(*game->TarvixData) + "}";
    return "{\"type\":\"Core.GameData\",\"CoinsCount\":" + std::to_string(game->CoinsCount) +
           ",\"TarvixData\":" + tarvix + "}";
  }
  if (const auto* settings = dynamic_cast<const Core::SettingsData*>(&record)) {
    return std::string("{\"type\":\"Core.SettingsData\",\"IsMusic\":") + Bool(settings->IsMusic) +
           ",\"IsSound\":" + Bool(settings->IsSound) + ",\"IsVibration\":" + Bool(settings->IsVibration) + "}";
  }
  if (const auto* tarvix = dynamic_cast<const Core::TarvixData*>(&record)) {
    return "{\"type\":\"Core.TarvixData\"," + MinigameJson(*tarvix) + "}";
  }
  return "{}";
}

struct CipherOptions {
  std::string config;
  std::optional<std::string> key;
  std::optional<std::string> iv;

  void AddTo(CLI::App& command) {
    command.add_option("--config", config, "the game's config file (JSON with saveKey, saveIV)");
    command.add_option("--key", key, "the AES key text (prefer TARVIX_SAVE_KEY)");
    command.add_option("--iv", iv, "the AES IV text (prefer TARVIX_SAVE_IV)");
  }
  Core::SaveCipherSettings Settings() const {
    Core::SaveCipherSettings settings = Core::LoadSaveCipherSettings(config);
    if (key) settings.encryptKey = *key;
    if (iv) settings.encryptIV = *iv;
    // Both given on the command line: nothing from the config file is used.
    if (key && iv) settings.problem.clear();
    return settings;
  }
};

int WriteRecord(const Core::SaveRecord& record, const CipherOptions& cipher, const std::string& file) {
  std::string error;
  if (!Core::save_file::Write(record, cipher.Settings(), file, &error)) {
    std::cerr << "tarvix-save: cannot write " << file << ": " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Shows and writes the game's save files\n"
      "Prints a progress or settings file (decrypted with the game's key) as one JSON\n"
      "line, or writes one exactly as the game does, atomically, so that a player or\n"
      "support can look into a save, mend it or set one up for a test. The key and\n"
      "the IV come from the game's defaults, then --config, then the environment,\n"
      "then --key and --iv; neither is ever printed.",
      "tarvix-save"};
  app.require_subcommand(1);
  // The build turns this help into the manual page: a line ending in ':'
  // starts a section, indented lines are its entries.
  app.footer(
      "Environment:\n"
      "  TARVIX_SAVE_KEY             The AES key text (overrides --config; a command line is visible to other users)\n"
      "  TARVIX_SAVE_IV              The AES IV text (overrides --config)\n"
      "\n"
      "Exit status:\n"
      "  0                           Done\n"
      "  1                           The file cannot be read, decrypted or written\n"
      "  2                           A usage error");

  std::string file;
  CipherOptions cipher;

  CLI::App* show = app.add_subcommand("show", "print a save file as one JSON line");
  show->add_option("FILE", file, "the save file")->required();
  cipher.AddTo(*show);

  std::int32_t coins = 0, levels = 0, prepaywall = 0;
  CLI::App* progress = app.add_subcommand("write-progress", "write a progress file");
  progress->add_option("FILE", file, "the file to write")->required();
  progress->add_option("--coins", coins, "the coin balance")->required();
  progress->add_option("--levels", levels, "levels completed")->required();
  progress->add_option("--prepaywall", prepaywall, "pre-paywall levels completed (default 0)");
  cipher.AddTo(*progress);

  const std::map<std::string, bool> onOff{{"on", true}, {"off", false}};
  bool music = true, sound = true, vibration = true;
  CLI::App* settings = app.add_subcommand("write-settings", "write a settings file");
  settings->add_option("FILE", file, "the file to write")->required();
  settings->add_option("--music", music, "on or off")->required()->transform(CLI::CheckedTransformer(onOff));
  settings->add_option("--sound", sound, "on or off")->required()->transform(CLI::CheckedTransformer(onOff));
  settings->add_option("--vibration", vibration, "on or off")->required()->transform(CLI::CheckedTransformer(onOff));
  cipher.AddTo(*settings);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  if (show->parsed()) {
    std::string error;
    bool nullTarvixData = false;
    const auto record = Core::save_file::Read(cipher.Settings(), file, &error, &nullTarvixData);
    if (!record) {
      std::cerr << "tarvix-save: cannot load " << file << ": " << error << "\n";
      return 1;
    }
    std::cout << ToJson(*record, nullTarvixData) << "\n";
    return 0;
  }
  if (progress->parsed()) {
    Core::GameData data;
    data.CoinsCount = coins;
    data.TarvixData->LevelsCompleted = levels;
    data.TarvixData->PrePaywallLevelsCompleted = prepaywall;
    return WriteRecord(data, cipher, file);
  }
  Core::SettingsData data;
  data.IsMusic = music;
  data.IsSound = sound;
  data.IsVibration = vibration;
  return WriteRecord(data, cipher, file);
}
