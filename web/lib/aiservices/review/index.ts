// The AI review's and the comment answers' contributions to the window.
import { focusReviewDialog, provideReviewOpener, provideReviewPlanDialog, provideReviewStarter } from "@/lib/agents";
import { setCommentAnswerer, subscribeCreatedComments, type Comment } from "@/lib/comments";
import { activeSheet, outlineForPrompt, unpackXmind, onMindmapWrite, type TopicContext } from "@/lib/mindmap";
import { prepareCredentials, readSettingsSlice, reviewSettings } from "@/lib/settings";
import { getWorkspaceApi, registerFrameService, registerPageMenuItem, registerWorkspaceSync, showNotice, workspaceSnapshot } from "@/lib/workspace";
import { isDesktop } from "@/lib/client";
import { provideReminderReview } from "@/lib/reminders";

import { NoteReviewMenuItem, ReviewService } from "@/components/aiservices/review/ReviewParts";

import { createMindmapQueue, type QueuedSheet } from "./mindmapQueue";
import { answerer, followComments, openReviewCard, PERIODIC_MS, periodicPass, reviewWithSettings, sameRoot, startReview } from "./runs";

export { answerer, noteSubject, openReviewCard, periodicPass, reviewer, reviewHost, startReview, setReviewQueryClient } from "./runs";
export { createMindmapQueue, MINDMAP_REVIEW_DELAY_MS } from "./mindmapQueue";

const fileStem = (relPath: string) => (relPath.split("/").pop() ?? relPath).replace(/\.xmind$/i, "");

async function readMap(root: string, relPath: string) {
  const data = await getWorkspaceApi(root).readFileData(relPath);
  return (await unpackXmind(data.base64)).doc;
}

/** The mind-map editor's review of one topic: the topic and its neighbours on the map's active sheet. */
export async function reviewMindmapNode(root: string, relPath: string, ctx: TopicContext): Promise<void> {
  const doc = await readMap(root, relPath).catch(() => null);
  const sheet = doc ? activeSheet(doc) : null;
  await startReview({
    kind: "mindmapNode",
    root,
    relPath,
    title: ctx.title,
    ...(sheet ? { sheetId: sheet.id, sheetTitle: sheet.title } : {}),
    ...(ctx.parentTitle ? { parentTitle: ctx.parentTitle } : {}),
    ...(ctx.siblingTitles ? { siblingTitles: ctx.siblingTitles } : {}),
    ...(ctx.childTitles ? { childTitles: ctx.childTitles } : {}),
    ...(ctx.note ? { text: ctx.note } : {}),
    ...(ctx.refs ? { refs: ctx.refs } : {}),
  });
}

/** The mind-map editor's review of the whole map (its active sheet's outline). */
export async function reviewMindmap(root: string, relPath: string, plan: { title: string; outline: string }): Promise<void> {
  const doc = await readMap(root, relPath).catch(() => null);
  const sheet = doc ? activeSheet(doc) : null;
  await startReview({ kind: "mindmap", root, relPath, title: plan.title || fileStem(relPath), text: plan.outline, ...(sheet ? { sheetId: sheet.id, sheetTitle: sheet.title } : {}) });
}

/** The review of a written sheet (else the active one, else the first) as an 80-line outline, on the map's comments. */
export async function reviewChangedSheet(entry: QueuedSheet): Promise<void> {
  const doc = await readMap(entry.root, entry.relPath);
  const sheet = doc.sheets.find((s) => s.id === entry.sheetId) ?? doc.sheets.find((s) => s.id === doc.activeSheetId) ?? doc.sheets[0];
  if (!sheet) return;
  const outline = outlineForPrompt(doc, { sheetId: sheet.id, maxLines: 80 });
  await reviewWithSettings(
    { kind: "mindmap", root: entry.root, relPath: entry.relPath, title: sheet.root.title.trim() || fileStem(entry.relPath), sheetId: sheet.id, sheetTitle: sheet.title, text: outline },
    "change",
    "comment",
  );
}

/** The workspace's review loops while its main root is open: periodic notes, mind maps on change, comments answered. */
function followWorkspace(root: string): () => void {
  const queue = createMindmapQueue(reviewChangedSheet);
  const offWrites = onMindmapWrite((w) => {
    const folders = workspaceSnapshot().folders.map((f) => f.root);
    if (!folders.some((f) => sameRoot(f, w.root)) && !sameRoot(root, w.root)) return;
    if (!readSettingsSlice(root, reviewSettings).reviewMindmapOnChange) return;
    queue.push({ root: w.root, relPath: w.relPath, ...(w.sheet ? { sheetId: w.sheet.id } : {}) });
  });
  const timer = isDesktop() ? setInterval(() => void periodicPass(root).catch(() => undefined), PERIODIC_MS) : null;
  const offComments = followComments(root, (r, cb) => subscribeCreatedComments(r, (c: Comment) => cb(c)));
  return () => {
    offWrites();
    queue.clear();
    if (timer) clearInterval(timer);
    offComments();
  };
}

let made: Array<() => void> | null = null;

export function contributeReview(): () => void {
  made ??= [
    provideReviewStarter({ start: (subject) => void startReview(subject) }),
    provideReviewOpener((root, card) => openReviewCard(root, card.id)),
    provideReviewPlanDialog(focusReviewDialog),
    registerPageMenuItem({ id: "ai-review", order: 30, Item: NoteReviewMenuItem }),
    provideReminderReview((r) => {
      const root = workspaceSnapshot().root ?? "";
      if (root) void startReview({ kind: "reminder", root, id: r.id, title: r.title, ...(r.notes ? { text: r.notes } : {}) });
    }),
    registerFrameService({ id: "ai-review", component: ReviewService }),
    registerWorkspaceSync(followWorkspace),
    (() => {
      setCommentAnswerer({
        ask: async (root, comment) => {
          await prepareCredentials(root).catch(() => undefined);
          const outcome = await answerer.answer(comment, false);
          if (outcome && !outcome.ok && outcome.error) showNotice(outcome.error);
        },
      });
      return () => setCommentAnswerer(null);
    })(),
  ];
  return () => {
    made?.forEach((off) => off());
    made = null;
  };
}
