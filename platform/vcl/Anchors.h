#pragma once
// Anchors: an anchored edge keeps its distance to the same edge of the parent when the parent is resized.

class QWidget;

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

// Takes the distances from the control's geometry and its parent's size now, and keeps them on every
// resize of the parent. Left and right anchored: the width follows; right only: the control moves;
// neither: it keeps its left (likewise for top and bottom). A second call replaces the first.
void SetAnchors(QWidget* control, unsigned anchors);
