// The "[" menu: the host's link targets that contain what was typed after it (case-insensitive),
// at most 20 in the host's order; choosing one writes "[[<title>]]".
import type { DefaultReactSuggestionItem } from "@blocknote/react";
import { useCallback } from "react";

import { wikiSuggestions } from "../../../lib/editor/embeds";
import type { EditorInstance } from "../schema";
import type { LatestProps } from "../types";

export function useWikiSuggestions(editor: EditorInstance, latest: LatestProps) {
  // the menu opens only when there is something to offer
  const shouldOpen = useCallback(() => (latest.current.linkTargets?.length ?? 0) > 0, [latest]);
  const getItems = useCallback(
    async (query: string): Promise<DefaultReactSuggestionItem[]> =>
      wikiSuggestions(latest.current.linkTargets ?? [], query).map((title) => ({
        title,
        onItemClick: () => {
          // the menu took away the "[" and the query; a "[" typed just before it is the link's too
          const view = editor.prosemirrorView;
          if (!view) return;
          const { from } = view.state.selection;
          const before = from > 0 ? view.state.doc.textBetween(from - 1, from, undefined, "\n") : "";
          const start = before === "[" ? from - 1 : from;
          view.dispatch(view.state.tr.insertText(`[[${title}]]`, start, from));
          view.focus();
        },
      })),
    [editor, latest],
  );
  return { getItems, shouldOpen };
}
