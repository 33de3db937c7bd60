// What an accepted card does: each action's effect (reminders and events in the desktop's store,
// a proposed task queued for execution, the routed workflow, the ontology run and the graph
// view, the workspace's documents and team, a link written into the source note, the secret-note
// dialog, an ontology instance) and the message the panel shows. A failure throws the text to
// show and leaves the card pending. What the inbox cannot reach itself (settings, the graph, the
// task queue, the workflow runs) comes through the host the application provides.
import { calendarClient, openCalendar } from "@/lib/calendar";
import { dispatchStoreChange, isDesktop } from "@/lib/client";
import { currentLang, translate } from "@/lib/i18n";
import { remindersClient } from "@/lib/reminders";
import { hasSecretEnvelope, isSecretMeta, openSecretSetup } from "@/lib/secret";
import {
  WORKSPACE_INFO_CHANGED,
  coerceWorkspaceInfo,
  getWorkspaceApi,
  openDailyNote,
  openDocument,
  readWorkspaceInfo,
  setRightPanel,
  writeWorkspaceInfo,
} from "@/lib/workspace";

import { addMember } from "../team";
import { adoptProposals, type TaskProposal } from "../tasks/adoption";
import { addWorkflow } from "../workflows";
import type { InboxAction, InboxSuggestion } from "./model";
import { provideInboxActionRunner, type ActionOutcome, type InboxActionRunner } from "./service";
import { todoListOf } from "./snapshot";

/** The message of an "inbox.action.*" key in the current language. */
export const actionText = (key: string, values?: Record<string, string | number>) => translate(currentLang(), `inbox.action.${key}`, values);

/** A failed action: its message is shown and the card stays pending. */
export class ActionError extends Error {}

const fail = (key: string): never => {
  throw new ActionError(actionText(key));
};

// ---------------------------------------------------------------------------------------------
// card to task

export const TASK_TITLE_MAX = 200;
export const TASK_TAGS = ["에이전트"];

/** A card can become a task: a "run-task" action, or no action on a to-do, general or clean-up card. */
export function canBecomeTask(s: Pick<InboxSuggestion, "kind" | "action">): boolean {
  if (s.action.type === "run-task") return true;
  return s.action.type === "none" && (s.kind === "today-todo" || s.kind === "general" || s.kind === "folder-cleanup");
}

/** Cut to `max` characters, the last one replaced by "…" when cut. */
export function cutTitle(text: string, max = TASK_TITLE_MAX): string {
  const chars = [...text.trim()];
  return chars.length > max ? `${chars.slice(0, max - 1).join("")}…` : chars.join("");
}

/** The task proposal of a card, or null when it cannot become a task. */
export function cardToTask(s: InboxSuggestion): TaskProposal | null {
  if (!canBecomeTask(s)) return null;
  const action = s.action.type === "run-task" ? s.action : null;
  const title = cutTitle(action?.title?.trim() || s.title);
  if (!title) return null;
  const detail = [action?.detail?.trim() || s.detail.trim(), s.impact?.trim() ?? ""].filter(Boolean).join("\n\n");
  const agentName = action?.agentName?.trim() || s.routing?.agentName?.trim() || "";
  return {
    sourceKey: s.id,
    title,
    detail,
    tags: TASK_TAGS,
    origin: s.id.startsWith("master:") ? "master" : "inbox",
    ...(agentName ? { agentName } : {}),
    goal: { title: cutTitle(s.title || title), ...(s.detail.trim() ? { detail: s.detail.trim() } : {}) },
  };
}

// ---------------------------------------------------------------------------------------------
// the host

export interface NewObjectInstance {
  objectType: string;
  title: string;
  primaryKey: string;
  summary?: string;
  props: Record<string, unknown>;
}

/** What the actions use of subsystems the inbox cannot import. */
export interface InboxActionHost {
  /** Queues a proposed task to start as soon as it may (the background task runs). */
  queueTask(root: string, taskId: string): void;
  /** `agentTaskPipelineEnabled` of the workspace. */
  pipelineEnabled(root: string): boolean;
  /** Starts the ontology extraction over the workspace's documents; false when there is none to index. */
  startOntology(root: string): Promise<boolean>;
  openGraph(): void;
  openSettings(section?: string): void;
  /** Creates the ontology instance; rejects or answers false when it could not. */
  createObject(root: string, instance: NewObjectInstance): Promise<boolean>;
}

/** Opens the stored AI review of a card; false when there is none. */
/** Opens a card's stored review again; answers null when it did, else the text saying why not. */
export type ReviewOpener = (root: string, suggestion: InboxSuggestion) => string | null;

/** Runs a card's workflow on the user's behalf; answers the workflow's name, throws the failure. */
export type RoutedRunner = (root: string, suggestion: InboxSuggestion) => Promise<{ name: string }>;

let host: InboxActionHost | null = null;
let routed: RoutedRunner | null = null;
let reviewOpener: ReviewOpener | null = null;

/** Installs the actions' host; answers the function that takes it back. */
export function provideInboxActionHost(next: InboxActionHost): () => void {
  host = next;
  return () => {
    if (host === next) host = null;
  };
}

/** Installs the runner of routed workflows; answers the function that takes it back. */
export function provideRoutedRunner(next: RoutedRunner): () => void {
  routed = next;
  return () => {
    if (routed === next) routed = null;
  };
}

export const routedRunner = (): RoutedRunner | null => routed;

/** Installs the opener of a card's stored AI review (the AI review provides it); answers the function that takes it back. */
export function provideReviewOpener(next: ReviewOpener): () => void {
  reviewOpener = next;
  return () => {
    if (reviewOpener === next) reviewOpener = null;
  };
}

// ---------------------------------------------------------------------------------------------
// note links

const fileStem = (relPath: string) => (relPath.split("/").pop() ?? relPath).replace(/\.md$/i, "");

/** The callout that records a link in the source note: a wiki link to the target note, else its label. */
export function linkCallout(action: Extract<InboxAction, { type: "connect" }>): string {
  const target = action.targetRelPath ? `[[${fileStem(action.targetRelPath)}]]` : action.targetLabel.replace(/\s+/g, " ").trim();
  const reason = action.reason?.replace(/\s+/g, " ").trim();
  return `> [!link] 연결: ${target}${reason ? `\n> ${reason}` : ""}`;
}

/** Appends the link to the source note; answers whether it was written. A secret note is never written. */
export async function recordNoteLink(action: Extract<InboxAction, { type: "connect" }>): Promise<boolean> {
  try {
    const api = getWorkspaceApi(action.root);
    const doc = await api.readNote(action.relPath);
    if (isSecretMeta(doc.meta) || hasSecretEnvelope(doc.markdownBody)) return false;
    const body = doc.markdownBody.replace(/\s+$/, "");
    const markdownBody = `${body}${body ? "\n\n" : ""}${linkCallout(action)}\n`;
    await api.saveNote({
      relPath: action.relPath,
      meta: { ...doc.meta, updated: new Date().toISOString() },
      markdownBody,
      blocks: null,
      header: doc.header,
    });
    return true;
  } catch {
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// the runner

const desktopOnly = () => {
  if (!isDesktop()) fail("desktopOnly");
};

const needHost = (): InboxActionHost => host ?? fail("unavailable");

const done = (key: string, values?: Record<string, string | number>): ActionOutcome => ({ message: actionText(key, values) });

/** Turns proposals into tasks (forced: the user accepted) and queues each; answers how many were made. */
function queueTasks(root: string, proposals: readonly TaskProposal[]): number {
  const made = adoptProposals(root, proposals, { force: true });
  for (const t of made) host?.queueTask(root, t.id);
  return made.length;
}

/** Runs the action of an accepted card. */
export const runInboxAction: InboxActionRunner = async (root, s) => {
  if (!root) fail("noWorkspace");
  const a = s.action;
  switch (a.type) {
    case "add-todo": {
      desktopOnly();
      await remindersClient.create({
        listName: todoListOf(root),
        title: a.title || s.title,
        ...(a.dueIso ? { dueIso: a.dueIso } : {}),
        ...(a.priority ? { priority: a.priority } : {}),
      });
      return done("reminderCreated");
    }
    case "update-reminder": {
      desktopOnly();
      await remindersClient.update(a.id, {
        ...(a.title ? { title: a.title } : {}),
        ...(a.dueIso ? { dueIso: a.dueIso } : {}),
        ...(a.notes !== undefined ? { notes: a.notes } : {}),
      });
      return done("reminderUpdated");
    }
    case "create-calendar-event": {
      desktopOnly();
      await calendarClient.create({
        title: a.title,
        startIso: a.startIso,
        endIso: a.endIso,
        ...(a.allDay ? { allDay: true } : {}),
        ...(a.calendarName ? { calendarName: a.calendarName } : {}),
        ...(a.location ? { location: a.location } : {}),
        ...(a.notes ? { notes: a.notes } : {}),
      });
      return done("calendarCreated");
    }
    case "run-task": {
      const proposal = cardToTask(s);
      if (!proposal) fail("noTask");
      // a card adopted before keeps its task: it is queued again
      if (queueTasks(root, [proposal!]) === 0) fail("noTask");
      return done("taskStarted");
    }
    case "run-workflow": {
      const run = routed;
      if (!run || !(a.workflowId || s.routing?.workflowId)) fail("noWorkflow");
      try {
        const { name } = await run!(root, s);
        return done("workflowDone", { name });
      } catch (e) {
        throw new ActionError(e instanceof Error && e.message ? e.message : actionText("workflowRunFailed"));
      }
    }
    case "run-ontology": {
      const h = needHost();
      if (!(await h.startOntology(root))) fail("noOntologyTarget");
      h.openGraph();
      return done("ontologyStarted");
    }
    case "open-settings":
      needHost().openSettings(a.section);
      return done("settingsOpened");
    case "create-daily": {
      const notes = await getWorkspaceApi(root).listNotes();
      openDailyNote(
        root,
        new Date(),
        notes.map((n) => n.relPath),
      );
      return done("dailyOpened");
    }
    case "open-note":
      if (!a.relPath) fail("noSource");
      openDocument({ root: a.root || root, relPath: a.relPath });
      return done("noteOpened");
    case "open-reminders":
      setRightPanel("todo");
      return done("remindersOpened");
    case "open-calendar":
      openCalendar(a.view ?? "events");
      return done("calendarOpened");
    case "apply-workspace-doc": {
      const info = readWorkspaceInfo(root);
      writeWorkspaceInfo(root, coerceWorkspaceInfo({ ...info, [a.field]: a.content }));
      dispatchStoreChange(WORKSPACE_INFO_CHANGED, root);
      return done("docApplied");
    }
    case "add-team-member":
      if (!addMember(root, a.name, a.role)) fail("noSource");
      return done("memberAdded");
    case "create-workflow": {
      const w = addWorkflow(root, { name: a.name, ...(a.detail ? { description: a.detail } : {}), diagram: a.diagram });
      if (!w) fail("workflowFailed");
      const proposals = (a.tasks ?? [])
        .filter((t) => t.title.trim())
        .map(
          (t, i): TaskProposal => ({
            sourceKey: `${s.id}#${i}`,
            title: cutTitle(t.title),
            detail: t.detail ?? "",
            tags: TASK_TAGS,
            origin: s.id.startsWith("master:") ? "master" : "inbox",
            goal: { title: cutTitle(a.name), ...(a.detail ? { detail: a.detail } : {}) },
          }),
        );
      if (proposals.length) queueTasks(root, proposals);
      return done("workflowCreated");
    }
    case "connect": {
      if (!(await recordNoteLink(a))) fail("connectFailed");
      openDocument({ root: a.root, relPath: a.relPath });
      return done("connected");
    }
    case "convert-to-secret":
      if (!a.relPath) fail("noSource");
      openSecretSetup({
        root: a.root || root,
        relPath: a.relPath,
        name: fileStem(a.relPath),
        onConverted: () => openDocument({ root: a.root || root, relPath: a.relPath }),
      });
      // the user completes the conversion in the dialog: the card stays pending
      return { ...done("secretDialogOpened"), mark: false };
    case "create-object": {
      desktopOnly();
      const h = needHost();
      const ok = await h
        .createObject(root, {
          objectType: a.objectType,
          title: a.title,
          primaryKey: a.primaryKey,
          ...(a.summary ? { summary: a.summary } : {}),
          props: a.props,
        })
        .catch(() => false);
      if (!ok) fail("objectFailed");
      return done("objectCreated");
    }
    case "open-review": {
      if (!reviewOpener) return fail("unavailable");
      const gone = reviewOpener(root, s);
      if (gone) throw new ActionError(gone);
      return done("reviewOpened");
    }
    case "none":
      return fail("unavailable");
  }
};

/** Installs the runner of accepted cards; answers the function that takes it back. */
export const contributeInboxActions = (): (() => void) => provideInboxActionRunner(runInboxAction);
