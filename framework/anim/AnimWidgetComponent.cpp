#include "AnimWidgetComponent.h"

AnimWidgetComponent::AnimWidgetComponent() = default;

AnimWidgetComponent::~AnimWidgetComponent() = default;
