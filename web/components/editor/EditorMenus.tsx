"use client";
// The editor's menus: the slash menu (with the callout), the "[" menu of wiki link targets and the formatting toolbar (with the AI
// edit button where the selection can be rewritten).
import {
  FormattingToolbar,
  FormattingToolbarController,
  getFormattingToolbarItems,
  SuggestionMenuController,
  useComponentsContext,
  type DefaultReactSuggestionItem,
} from "@blocknote/react";

import { useI18n } from "@/lib/i18n";

import { Sparkle } from "@/components/shared";

function AiToolbarButton({ onOpen }: { onOpen: () => void }) {
  const Components = useComponentsContext()!;
  const { t } = useI18n();
  return (
    <Components.FormattingToolbar.Button
      className="orv-editor__ai-button"
      mainTooltip={t("editor.ai.title")}
      label={t("editor.ai.button")}
      icon={<Sparkle />}
      onClick={onOpen}
    >
      {t("editor.ai.button")}
    </Components.FormattingToolbar.Button>
  );
}

export function EditorMenus({
  slashItems,
  wikiItems,
  canRewrite,
  onOpenAi,
}: {
  slashItems: (query: string) => Promise<DefaultReactSuggestionItem[]>;
  wikiItems: { getItems: (query: string) => Promise<DefaultReactSuggestionItem[]>; shouldOpen: () => boolean };
  canRewrite: () => boolean;
  onOpenAi: () => void;
}) {
  return (
    <>
      <SuggestionMenuController triggerCharacter="/" getItems={slashItems} />
      <SuggestionMenuController triggerCharacter="[" getItems={wikiItems.getItems} shouldOpen={wikiItems.shouldOpen} />
      <FormattingToolbarController
        formattingToolbar={() => (
          <FormattingToolbar>
            {...getFormattingToolbarItems()}
            {canRewrite() && <AiToolbarButton key="orvAi" onOpen={onOpenAi} />}
          </FormattingToolbar>
        )}
      />
    </>
  );
}
