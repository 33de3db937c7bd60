// The AI edit action: the selected blocks (or the caret's) sent with an instruction to the host,
// and replaced by the blocks its answer parses to.
import { useState } from "react";

import type { AiBoxRect as Rect } from "@/components/shared";
import { useI18n } from "@/lib/i18n";

import { REWRITABLE_TYPES } from "../../../lib/editor/aiBox";
import type { EditorBlock, EditorInstance } from "../schema";
import type { LatestProps } from "../types";

export interface AiState {
  ids: string[];
  markdown: string;
  selection: string;
  rect: Rect | null;
  busy: boolean;
  error: string;
}

const messageOf = (e: unknown): string => (e instanceof Error && e.message ? e.message : typeof e === "string" && e ? e : "");

export function useAiEdit(editor: EditorInstance, latest: LatestProps, changed: () => void) {
  const { t } = useI18n();
  const [aiState, setAiState] = useState<AiState | null>(null);

  const selectionBlocks = (): EditorBlock[] => {
    const sel = editor.getSelection();
    return sel ? sel.blocks : [editor.getTextCursorPosition().block];
  };
  const canRewrite = () => !!latest.current.onAiRewrite && selectionBlocks().every((b) => REWRITABLE_TYPES.has(b.type));

  const openAi = () => {
    try {
      const blocks = selectionBlocks();
      const sel = window.getSelection();
      const range = sel && sel.rangeCount > 0 ? sel.getRangeAt(0) : null;
      const r = range?.getBoundingClientRect();
      setAiState({
        ids: blocks.map((b) => b.id),
        markdown: editor.blocksToMarkdownLossy(blocks),
        selection: editor.getSelectedText(),
        rect: r ? { left: r.left, top: r.top, bottom: r.bottom } : null,
        busy: false,
        error: "",
      });
    } catch (e) {
      setAiState({
        ids: [],
        markdown: "",
        selection: "",
        rect: null,
        busy: false,
        error: (e instanceof Error && e.message) || t("editor.ai.errorReadSelection"),
      });
    }
  };

  const submitAi = async (instruction: string) => {
    const state = aiState;
    const rewrite = latest.current.onAiRewrite;
    if (!state || !rewrite || state.ids.length === 0) return;
    setAiState({ ...state, busy: true, error: "" });
    try {
      const selection = state.selection.trim() !== "" ? state.selection : undefined;
      const answer = await rewrite({ markdown: state.markdown, instruction, ...(selection ? { selection } : {}) });
      const blocks = editor.tryParseMarkdownToBlocks(answer) as EditorBlock[];
      if (blocks.length === 0) {
        setAiState({ ...state, busy: false, error: t("editor.ai.errorParseResponse") });
        return;
      }
      editor.replaceBlocks(state.ids, blocks);
      changed();
      setAiState(null);
    } catch (e) {
      setAiState({ ...state, busy: false, error: messageOf(e) || t("editor.ai.errorFailed") });
    }
  };

  const closeAi = () => {
    if (!aiState?.busy) setAiState(null);
  };

  return { aiState, canRewrite, openAi, submitAi, closeAi };
}
