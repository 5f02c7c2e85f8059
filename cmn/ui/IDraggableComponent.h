#pragma once

namespace cmn
{
/** Marks a component that keeps receiving mouse events while a call-out or full-client dialog is
    modal, so that something being dragged (an effect block) can still be dropped. */
class IDraggableComponent
{
public:
    virtual ~IDraggableComponent() = default;
};
} // namespace cmn
