// The picture-in-picture window's bundle: the features' contributions, and the view registered
// for the window's target (the boot placeholder while none takes it).
import { createElement } from "react";

import { BootPlaceholder } from "@/components/BootPlaceholder";
import { pipViewFor, type PipTarget } from "@/lib/window";

import { contributeAll } from "./contributions";

contributeAll();

export function PipWindow({ target }: { target: PipTarget }) {
  const view = pipViewFor(target);
  return view ? createElement(view.component, { target }) : createElement(BootPlaceholder, { text: "Loading…" });
}
