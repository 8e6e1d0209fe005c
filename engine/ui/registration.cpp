/*
 * Binds the UI components to the names under which content files author them. Each Describe pairs
 * a field name with a member pointer, and derived types name their base with Inherit instead of
 * repeating its fields. RegisterUiComponents then gives the registry the type names. The member
 * pointers reach the fields themselves, so a value that arrives this way passes through no setter,
 * and the component has to bring itself in line later.
 */
#include "engine/ui/registration.h"

#include "engine/data/registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mesh_graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace engine {

void UiRect::Describe(TypeBuilder<UiRect>& t) {
  t.Field("x", &UiRect::x).Field("y", &UiRect::y).Field("width", &UiRect::width).Field("height", &UiRect::height);
}

// The pointers bypass Assign, so a write through this table marks no canvas; the writer calls
// MarkLayoutDirty afterwards. lastWritten_ and laidOut_ are left out because they are working
// state of Layout, not authored values.
void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
  t.Field("anchorMin", &RectTransform::anchorMin_)
      .Field("anchorMax", &RectTransform::anchorMax_)
      .Field("pivot", &RectTransform::pivot_)
      .Field("anchoredPosition", &RectTransform::anchoredPosition_)
      .Field("sizeDelta", &RectTransform::sizeDelta_);
}

void Canvas::Describe(TypeBuilder<Canvas>& t) {
  t.Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("sortingOrder", &Canvas::sortingOrder);
}

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& t) {
  t.Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

void Graphic::Describe(TypeBuilder<Graphic>& t) {
  t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

void Image::Describe(TypeBuilder<Image>& t) {
  t.Inherit<Graphic>().Field("sprite", &Image::sprite).Field("preserveAspect", &Image::preserveAspect);
}

void RawImage::Describe(TypeBuilder<RawImage>& t) {
  t.Inherit<Graphic>().Field("texture", &RawImage::texture).Field("uvRect", &RawImage::uvRect);
}

void Text::Describe(TypeBuilder<Text>& t) {
  t.Inherit<Graphic>()
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("font", &Text::font)
      .Field("bestFit", &Text::bestFit);
}

// Selectable has no Register call below: its list serves Button, Toggle and Slider through
// Inherit.
void Selectable::Describe(TypeBuilder<Selectable>& t) {
  t.Field("interactable", &Selectable::interactable)
      .Field("targetGraphic", &Selectable::targetGraphic)
      .Field("normalColor", &Selectable::normalColor)
      .Field("pressedColor", &Selectable::pressedColor)
      .Field("disabledColor", &Selectable::disabledColor)
      .Field("pressedSprite", &Selectable::pressedSprite)
      .Field("disabledSprite", &Selectable::disabledSprite);
}

void Button::Describe(TypeBuilder<Button>& t) { t.Inherit<Selectable>(); }

// Loading isOn raises no event and does not touch the check mark; Toggle::OnCreate calls
// ShowGraphic to make the two agree.
void Toggle::Describe(TypeBuilder<Toggle>& t) {
  t.Inherit<Selectable>().Field("isOn", &Toggle::isOn).Field("graphic", &Toggle::graphic);
}

// An authored value may lie outside the bounds at first. Slider::OnCreate clamps the stored
// number, and Value() clamps on every read, so the order in which the three fields are written
// does not matter.
void Slider::Describe(TypeBuilder<Slider>& t) {
  t.Inherit<Selectable>()
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("value", &Slider::value)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect);
}

// The strings are part of the content format: renaming one here breaks the files that use it,
// while the C++ type can be renamed freely. Graphic is not registered by itself, only the types
// built on it.
void RegisterUiComponents(Registry& r) {
  r.Enum<TextAlignment>("TextAlignment", {{"UpperLeft", TextAlignment::UpperLeft},
                                          {"UpperCenter", TextAlignment::UpperCenter},
                                          {"UpperRight", TextAlignment::UpperRight},
                                          {"MiddleLeft", TextAlignment::MiddleLeft},
                                          {"MiddleCenter", TextAlignment::MiddleCenter},
                                          {"MiddleRight", TextAlignment::MiddleRight},
                                          {"LowerLeft", TextAlignment::LowerLeft},
                                          {"LowerCenter", TextAlignment::LowerCenter},
                                          {"LowerRight", TextAlignment::LowerRight}});
  r.Register<RectTransform>("RectTransform", ComponentRole::Scenery);
  r.Register<Canvas>("Canvas", ComponentRole::Scenery);
  r.Register<MeshGraphic>("MeshGraphic", ComponentRole::Scenery);
  r.Register<CanvasGroup>("CanvasGroup", ComponentRole::Scenery);
  r.Register<Image>("Image", ComponentRole::Scenery);
  r.Register<RawImage>("RawImage", ComponentRole::Scenery);
  r.Register<Text>("Text", ComponentRole::Scenery);
  r.Register<Button>("Button", ComponentRole::Scenery);
  r.Register<Toggle>("Toggle", ComponentRole::Scenery);
  r.Register<Slider>("Slider", ComponentRole::Scenery);
}

}  // namespace engine
