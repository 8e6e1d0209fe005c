#pragma once
// The tutorial overlay: a looping skeleton animation that shows the player
// how to press, drag and release, on the first levels that have one.
//
// Who owns what: Tutorial sits on the overlay's root object (a scene object
// of the game scene, bound for injection by the scene's installer). The
// template maps level numbers (1 for the first level) to TutorialPlayers
// under the overlay; the tutorial keeps weak handles to them and remembers
// the one it started last. Each player owns nothing: it shows, hides and
// plays the SkeletonGraphic set in its template on track 1, looping.
//
// Lifecycle: ConstructLocal (the rule), then Initialize: every player and
// the overlay hidden (a later pair of the same level replaces an earlier
// one). TryPlayTutorial runs each time a level starts, also on a restart,
// with the one-based level number: a level 1 to 6 with a player shows the
// overlay with that player looping; any other number does nothing, whatever
// the mapping says (level 0 never comes: numbers start at 1). The overlay's
// close button hides the player and the overlay.
//
// TutorialShown is raised with the level number once a tutorial plays, for
// whoever watches (the play driver, tests). Main thread only.

#include "core/runtime/activable.h"
#include "core/runtime/initializable.h"
#include "core/ui/progression_rule.h"
#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Button;
class SkeletonGraphic;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace Core::UI {

class TutorialPlayer final : public engine::Component, public IActivable {
 public:
  static void Describe(engine::TypeBuilder<TutorialPlayer>& t);

  // The skeleton graphic's object, then its own, active / inactive.
  void Activate() override;
  void Deactivate() override;
  // `_animation` on track 1 of the graphic, looping. A graphic without a
  // skeleton or an unknown animation is reported at error level.
  void Play();

  void SetAnimation(engine::Ref<engine::SkeletonGraphic> graphic, std::string animation) {
    _graphic = graphic;
    _animation = std::move(animation);
  }
  engine::SkeletonGraphic* Graphic() const { return _graphic.Get(); }
  const std::string& AnimationName() const { return _animation; }

 private:
  void SetShown(bool shown);

  engine::Ref<engine::SkeletonGraphic> _graphic;
  std::string _animation;
};

struct TutorialLevelPair {
  std::int32_t LevelNumber = 1;  // 1 for the first level
  engine::Ref<TutorialPlayer> Player;
  static void Describe(engine::TypeBuilder<TutorialLevelPair>& t);
};

class Tutorial : public engine::Component, public IInitializable {
 public:
  static constexpr std::int32_t kLastTutorialLevel = 6;

  static void Describe(engine::TypeBuilder<Tutorial>& t);

  engine::Event<std::int32_t> TutorialShown;  // the one-based level number

  void ConstructLocal(ProgressionRule* progressionRule) { _progressionRule = progressionRule; }
  // CollectAndDeactivatePlayers, then Deactivate.
  void Initialize() override;
  void CollectAndDeactivatePlayers();
  // The overlay's own object active / inactive.
  void Activate();
  void Deactivate();
  static bool TutorialIsAvailable(std::int32_t levelNumber) { return levelNumber <= kLastTutorialLevel; }
  virtual void TryPlayTutorial(std::int32_t levelNumber);
  // The close button: the current player hidden, then the overlay.
  void OnCloseButtonPressed();

  TutorialPlayer* CurrentPlayer() const { return _currentPlayer.Get(); }
  bool IsShown() const;
  void SetMapping(std::vector<TutorialLevelPair> mapping) { _tutorialLevelMapping = std::move(mapping); }
  // Before the overlay is first created (the button is wired then).
  void SetCloseButton(engine::Ref<engine::Button> button) { _closeButton = button; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  std::vector<TutorialLevelPair> _tutorialLevelMapping;
  std::map<std::int32_t, engine::Ref<TutorialPlayer>> _tutorialPlayers;
  engine::Ref<TutorialPlayer> _currentPlayer;
  engine::Ref<ProgressionRule> _progressionRule;
  engine::Ref<engine::Button> _closeButton;  // wired to OnCloseButtonPressed when created
  engine::ListenerId _closeListener = 0;
};

}  // namespace Core::UI
