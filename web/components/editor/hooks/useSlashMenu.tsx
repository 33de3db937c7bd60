// The slash menu's items: the library's, with the callout after the basic blocks.
import { filterSuggestionItems } from "@blocknote/core/extensions";
import { getDefaultReactSlashMenuItems, type DefaultReactSuggestionItem } from "@blocknote/react";
import { useCallback } from "react";

import { useI18n } from "@/lib/i18n";

import { isEmptyParagraph } from "../documentBlocks";
import type { EditorInstance } from "../schema";

export function useSlashMenu(editor: EditorInstance) {
  const { t } = useI18n();
  return useCallback(
    async (query: string) => {
      const callout: DefaultReactSuggestionItem = {
        title: t("editor.callout.slash.title"),
        subtext: t("editor.callout.slash.sub"),
        group: t("editor.callout.slash.group"),
        aliases: ["callout", "aside", "콜아웃", "노트", "경고", "note", "info", "tip", "warning"],
        icon: <span aria-hidden="true">📝</span>,
        onItemClick: () => {
          const block = editor.getTextCursorPosition().block;
          const partial = { type: "callout", props: { variant: "note", emoji: "" } } as const;
          if (isEmptyParagraph(block)) {
            editor.updateBlock(block, partial);
            editor.setTextCursorPosition(block, "end");
          } else {
            const [inserted] = editor.insertBlocks([partial], block, "after");
            if (inserted) editor.setTextCursorPosition(inserted, "end");
          }
        },
      };
      const defaults = getDefaultReactSlashMenuItems(editor);
      const basic = defaults.findLastIndex((i) => i.group === "Basic blocks");
      const items = [...defaults];
      items.splice(basic >= 0 ? basic + 1 : items.length, 0, callout);
      return filterSuggestionItems(items, query);
    },
    [editor, t],
  );
}
