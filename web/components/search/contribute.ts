// What search contributes to the frame: the actions of Cmd/Ctrl+Shift+F and Cmd/Ctrl+F, the body
// panels that hold the search modal and the find bar, and the note search the palette uses.
import { searchFolder } from "@/lib/search";
import { registerAction, registerBodyPanel, registerNoteSearch } from "@/lib/workspace";

import { searchActions } from "./findActions";
import { FindBarHost, GlobalSearchHost } from "./hosts";

/** Registers the actions and panels; answers the function that takes them out. */
export function contributeSearch(): () => void {
  const offs = [
    ...searchActions().map(registerAction),
    registerBodyPanel({ id: "search", order: 90, component: GlobalSearchHost }),
    registerBodyPanel({ id: "find", order: 91, component: FindBarHost }),
    registerNoteSearch({ id: "search", search: searchFolder }),
  ];
  return () => offs.forEach((off) => off());
}
