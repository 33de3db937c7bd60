// The assistant's skills and agent-screen tools through the one executor, over the real stores of
// the hub's records, workflows, schedules and skills and the real AI settings store, with the
// skills' files on in-memory folders: their checks and texts, that a refused call stores nothing,
// the lists' cap, the missing roots, and that the skills tools leave the store and its files as
// the skill store's own operations do.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import {
  addDecisions,
  addMember,
  addProposedMembers,
  addSkill,
  addTask,
  readDecisions,
  readGoals,
  readSchedules,
  readSkills,
  readTasks,
  readTeam,
  readWorkflows,
  removeSkill,
  setSkillSyncHost,
  setWorkflowExportFiles,
  skillSyncsSettled,
  taskStore,
  updateSkill,
  type AgentTask,
  type SkillFiles,
  hubToolRunner,
} from "@/lib/agents";
import { executeAssistantTool, provideHubTools, TOOL_GROUPS, type ToolContext } from "@/lib/ai";
import { aiSettingsKey, readAiSettings } from "@/lib/settings";

import { hubProfiles } from "./hubTools";

const R = "/ws";
const AGENTS: ToolContext = { skillsRoot: R, agentsRoot: R };

const run = (name: string, args: Record<string, unknown> = {}, ctx: ToolContext = AGENTS) =>
  executeAssistantTool(R, { id: "c", name, arguments: args }, ctx);
const rows = (content: string) => JSON.parse(content.slice(content.indexOf("\n") + 1)) as Array<Record<string, unknown>>;
const idIn = (content: string) => /\(id ([^,)]+)/.exec(content)?.[1] ?? "";

/** In-memory folders for the skills' files: root → path → text. */
const disks = new Map<string, Map<string, string>>();
const disk = (root: string) => disks.get(root) ?? disks.set(root, new Map()).get(root)!;
function memoryFiles(root: string): SkillFiles {
  const d = disk(root);
  return {
    writeTextFile: async (p, text) => void d.set(p, text),
    deleteFile: async (p) => {
      if (!d.delete(p)) throw new Error(`file not found: ${p}`);
    },
    deleteFolder: async (p) => {
      for (const k of [...d.keys()]) if (k.startsWith(`${p}/`)) d.delete(k);
    },
  };
}

let undo: Array<() => void> = [];
beforeAll(() => void undo.push(provideHubTools(hubToolRunner(hubProfiles))));
afterAll(() => undo.forEach((u) => u()));
let restore: Array<() => void> = [];
beforeEach(() => {
  localStorage.clear();
  disks.clear();
  restore = [
    setWorkflowExportFiles(() => null),
    setSkillSyncHost({
      files: (root) => memoryFiles(root),
      folders: (main) => [
        { root: main, shared: false },
        { root: `${main}-linked`, shared: false },
      ],
    }),
  ];
});
afterEach(async () => {
  await skillSyncsSettled();
  restore.forEach((r) => r());
});

/** The workspace's AI settings with three profiles, each with a key in its stored copy. */
function threeProfiles(selectedId: string) {
  localStorage.setItem(
    aiSettingsKey(R),
    JSON.stringify({
      selectedId,
      profiles: [
        { id: "a", name: "GPT", provider: "openai", apiKey: "sk-secret-a", model: "gpt-4o-mini" },
        { id: "b", name: "Claude", provider: "anthropic", apiKey: "sk-secret-b", model: "" },
        { id: "c", name: "Codex", provider: "codex-cli", apiKey: "sk-secret-c", model: "o3" },
      ],
    }),
  );
}

describe("without their roots", () => {
  it.each([
    ["list_goals", "Goals"],
    ["create_task", "Tasks"],
    ["list_ai_profiles", "AI profiles"],
    ["delete_agent", "Agents"],
    ["create_workflow", "Workflows"],
    ["toggle_schedule", "Schedules"],
    ["list_decisions", "Decisions"],
  ])("%s answers that %s are unavailable", async (name, things) => {
    expect(await run(name, { title: "T", name: "N", id: "x" }, { skillsRoot: R })).toEqual({
      content: `${things} are unavailable in this context.`,
      isError: true,
    });
  });

  it("every agent-screen tool refuses without agentsRoot and every skills tool without skillsRoot, writing nothing", async () => {
    const texts = new Set<string>();
    for (const name of TOOL_GROUPS.agentScreen) {
      const r = await run(
        name,
        { title: "T", name: "N", id: "x", workflowId: "w", cadence: { kind: "interval", everyMinutes: 5 } },
        { skillsRoot: R },
      );
      expect(r.isError).toBe(true);
      texts.add(r.content);
    }
    expect(texts.size).toBe(7);
    for (const name of TOOL_GROUPS.skills) {
      expect(await run(name, { name: "S", body: "b", id: "x" }, { agentsRoot: R })).toEqual({
        content: "Skills are unavailable in this context.",
        isError: true,
      });
    }
    expect(localStorage.length).toBe(0);
  });
});

describe("goals", () => {
  it.each([
    ["proposed", "proposed", true],
    ["done", "done", undefined],
    ["blocked", "active", undefined],
    [undefined, "active", undefined],
  ])("create_goal with status %s stores %s", async (status, stored, proposed) => {
    const r = await run("create_goal", { title: " Launch ", detail: "v1", ...(status !== undefined ? { status } : {}) });
    const [goal] = readGoals(R);
    expect(r).toEqual({ content: `Created goal "Launch" (id ${goal.id}, ${stored}).` });
    expect([goal.title, goal.detail, goal.status, goal.proposedByAgent]).toEqual(["Launch", "v1", stored, proposed]);
  });

  it("changes, lists and deletes a goal; refuses a bad status and an empty change", async () => {
    const id = idIn((await run("create_goal", { title: "G" })).content);
    expect((await run("set_goal_status", { id, status: "paused" })).content).toBe("status must be one of proposed, active, done, archived.");
    expect((await run("update_goal", { id })).content).toBe("Nothing to update — pass title and/or detail.");
    expect((await run("update_goal", { id: "nope", title: "X" })).content).toBe('No goal found with id "nope".');
    expect(readGoals(R)[0].status).toBe("active");
    expect((await run("update_goal", { id, title: "Grow", detail: "" })).content).toBe('Updated goal "Grow".');
    expect((await run("set_goal_status", { id, status: "done" })).content).toBe('Goal "Grow" → done.');
    expect(rows((await run("list_goals")).content)).toEqual([{ id, title: "Grow", detail: "", status: "done" }]);
    expect((await run("delete_goal", { id })).content).toBe('Deleted goal "Grow".');
    expect(readGoals(R)).toEqual([]);
  });
});

describe("tasks", () => {
  let maya = "";
  let taskId = "";
  beforeEach(() => {
    maya = addMember(R, "Maya", "designer")!.id;
    taskId = addTask(R, { title: "Draw", agentId: maya, agentName: "Maya", aiProfileId: "a" })!.id;
    threeProfiles("a");
  });
  const task = () => readTasks(R).find((t) => t.id === taskId)!;

  it("set_task_status refuses a status outside the three and changes nothing", async () => {
    expect(await run("set_task_status", { id: taskId, status: "blocked" })).toEqual({
      content: "status must be one of todo, doing, done.",
      isError: true,
    });
    expect(task().status).toBe("todo");
    expect((await run("set_task_status", { id: taskId, status: "doing" })).content).toBe('Task "Draw" → doing.');
    expect(task().status).toBe("doing");
  });

  it.each([
    ["", undefined, undefined, 'Updated task "Draw".'],
    ["MAYA ", "maya", "Maya", 'Updated task "Draw".'],
    ["nobody", "maya", "Maya", 'No agent found with name "nobody".'],
  ])("update_task with agentName %j", async (agentName, id, name, text) => {
    addTask(R, { title: "Other", agentName: "Maya" });
    if (agentName === "MAYA ") await run("update_task", { id: taskId, agentName: "" });
    const r = await run("update_task", { id: taskId, agentName });
    expect(r.content).toBe(text);
    expect([task().agentId, task().agentName]).toEqual([id && maya, name]);
  });

  it("create_task keeps an unmatched agentName without an owner id, and a matched one with it", async () => {
    const lone = idIn((await run("create_task", { title: "Lone", agentName: " nobody ", status: "doing", tags: ["ux", 3, " ", "#UX"] })).content);
    const owned = idIn((await run("create_task", { title: "Owned", agentName: "maya" })).content);
    const byId = (id: string) => readTasks(R).find((t) => t.id === id)!;
    expect(byId(lone)).toMatchObject({ agentName: "nobody", status: "doing", tags: ["ux"] });
    expect(byId(lone).agentId).toBeUndefined();
    expect(byId(owned)).toMatchObject({ agentId: maya, agentName: "Maya", status: "todo", tags: [] });
    expect((await run("update_task", { id: lone, agentName: "nobody" })).content).toBe('No agent found with name "nobody".');
  });

  it("checks the AI profile, clears it with an empty id, and refuses an empty change", async () => {
    expect((await run("create_task", { title: "X", aiProfileId: "ghost" })).content).toBe('No AI profile found with id "ghost".');
    expect((await run("update_task", { id: taskId, aiProfileId: "ghost" })).content).toBe('No AI profile found with id "ghost".');
    expect(readTasks(R)).toHaveLength(1);
    expect((await run("update_task", { id: taskId })).content).toBe(
      "Nothing to update — pass title, detail, tags, agentName, aiProfileId and/or order.",
    );
    expect((await run("update_task", { id: taskId, aiProfileId: "", order: 3 })).content).toBe('Updated task "Draw".');
    expect([task().aiProfileId, task().order]).toEqual([undefined, 3]);
  });

  it("lists 800 of 801 tasks and counts all of them", async () => {
    const many: AgentTask[] = Array.from({ length: 801 }, (_, i) => ({
      id: `t${i}`,
      title: `T${i}`,
      detail: "",
      status: "todo",
      tags: [],
      createdAt: "",
      updatedAt: 0,
    }));
    taskStore.write(R, many);
    const r = await run("list_tasks");
    expect(r.content.split("\n")[0]).toBe("801 task(s)");
    expect(rows(r.content)).toHaveLength(800);
    expect(rows(r.content)[0]).toEqual({ id: "t0", title: "T0", detail: "", status: "todo", tags: [] });
  });
});

describe("AI profiles and the team", () => {
  it.each([
    ["b", "b"],
    ["gone", "a"],
  ])("list_ai_profiles with selectedId %s marks only %s, and shows no key", async (selectedId, selected) => {
    threeProfiles(selectedId);
    expect(readAiSettings(R).profiles.map((p) => p.apiKey)).toEqual(["sk-secret-a", "sk-secret-b", "sk-secret-c"]);
    const r = await run("list_ai_profiles");
    expect(r.content.split("\n")[0]).toBe("3 AI profile(s)");
    expect(
      rows(r.content)
        .filter((p) => p.selected === true)
        .map((p) => p.id),
    ).toEqual([selected]);
    expect(rows(r.content)[1]).toEqual({ id: "b", name: "Claude", provider: "anthropic", selected: selected === "b" });
    expect(r.content).not.toMatch(/sk-secret|apiKey|credential/i);
  });

  it("lists the master first, adds with a persona, and never removes the master", async () => {
    threeProfiles("a");
    expect((await run("create_agent", { name: "Ops", aiProfileId: "ghost" })).content).toBe('No AI profile found with id "ghost".');
    const r = await run("create_agent", { name: " Ops ", role: "runs things", persona: "calm", aiProfileId: "c" });
    const id = idIn(r.content);
    expect(r.content).toBe(`Added agent "Ops" (id ${id}).`);
    expect(readTeam(R)).toEqual([{ id, name: "Ops", role: "runs things", persona: "calm", aiProfileId: "c" }]);
    addProposedMembers(R, [{ name: "Scout", role: "research" }]);
    expect(
      rows((await run("list_agents")).content).map((m) => [m.id === id ? "ops" : m.id === "master" ? "master" : "scout", m.kind, m.proposedByAgent]),
    ).toEqual([
      ["master", "master", undefined],
      ["ops", "member", undefined],
      ["scout", "member", true],
    ]);
    expect((await run("update_agent", { id, aiProfileId: "" })).content).toBe('Updated agent "Ops".');
    expect(readTeam(R)[0].aiProfileId).toBeUndefined();
    expect(await run("delete_agent", { id: "master" })).toEqual({ content: "The master agent cannot be removed.", isError: true });
    expect((await run("delete_agent", { id })).content).toBe('Removed agent "Ops".');
  });
});

describe("workflows", () => {
  let proposed = "";
  let member = "";
  let skill = "";
  beforeEach(() => {
    threeProfiles("a");
    member = addMember(R, "Maya", "designer")!.id;
    addProposedMembers(R, [{ name: "Scout", role: "research" }]);
    proposed = readTeam(R).find((m) => m.proposedByAgent)!.id;
    skill = addSkill(R, { name: "Minutes" })!.id;
  });

  it.each<[string, () => Record<string, unknown>, () => string]>([
    [
      "a content item for a node the diagram lacks",
      () => ({ content: [{ nodeId: "Z", instruction: "x" }] }),
      () => 'No diagram node found with id "Z".',
    ],
    ["an unknown skill", () => ({ skills: [{ nodeId: "A", skillId: "nope" }] }), () => 'No skill found with id "nope".'],
    [
      "a proposed member as executor",
      () => ({ executors: [{ nodeId: "B", kind: "agent", targetId: proposed }] }),
      () => `No accepted Agent found with id "${proposed}".`,
    ],
    [
      "an unknown profile as executor",
      () => ({ executors: [{ nodeId: "B", kind: "provider", targetId: "ghost" }] }),
      () => 'No AI profile found with id "ghost".',
    ],
    ["a content item without its instruction", () => ({ content: [{ nodeId: "A" }] }), () => "content must contain valid nodeId/instruction items."],
    ["a skills list that is no list", () => ({ skills: { A: "x" } }), () => "skills must contain valid nodeId/skillId items."],
    [
      "an executor of another kind",
      () => ({ executors: [{ nodeId: "B", kind: "human", targetId: member }] }),
      () => "executors must contain valid nodeId/kind/targetId items.",
    ],
  ])("create_workflow with %s fails and stores nothing", async (_case, maps, text) => {
    const r = await run("create_workflow", { name: "Flow", content: [{ nodeId: "A", instruction: "start" }], ...maps() });
    expect(r).toEqual({ content: text(), isError: true });
    expect(readWorkflows(R)).toEqual([]);
  });

  it("creates on the default flowchart with its node maps, updates against the new diagram, and deletes", async () => {
    const r = await run("create_workflow", {
      name: "Flow",
      content: [{ nodeId: " A ", instruction: "start here" }],
      skills: [{ nodeId: "B", skillId: skill }],
      executors: [
        { nodeId: "B", kind: "agent", targetId: member },
        { nodeId: "C", kind: "provider", targetId: "b" },
      ],
    });
    const id = idIn(r.content);
    expect(r.content).toBe(`Created workflow "Flow" (id ${id}).`);
    const [listed] = rows((await run("list_workflows")).content);
    expect(listed).toMatchObject({
      id,
      diagram: "flowchart TD\n  A[시작] --> B[작업]\n  B --> C[검토]\n  C --> D[완료]",
      content: { A: "start here" },
      skills: { B: skill },
      executors: { B: { kind: "agent", agentId: member }, C: { kind: "provider", aiProfileId: "b" } },
    });
    expect((await run("update_workflow", { id, diagram: "flowchart TD\n  X --> Y", content: [{ nodeId: "A", instruction: "x" }] })).content).toBe(
      'No diagram node found with id "A".',
    );
    expect((await run("update_workflow", { id })).content).toBe(
      "Nothing to update — pass name, description, diagram, content, skills and/or executors.",
    );
    expect((await run("update_workflow", { id, name: "Flow 2", executors: [] })).content).toBe('Updated workflow "Flow 2".');
    expect(rows((await run("list_workflows")).content)[0]).toMatchObject({ name: "Flow 2", content: { A: "start here" }, executors: {} });
    expect((await run("delete_workflow", { id })).content).toBe('Deleted workflow "Flow 2".');
    expect(readWorkflows(R)).toEqual([]);
  });
});

describe("schedules and decisions", () => {
  let workflowId = "";
  beforeEach(async () => {
    threeProfiles("a");
    workflowId = idIn((await run("create_workflow", { name: "Flow" })).content);
  });
  const base = () => ({ name: "Nightly", workflowId, prompt: "go" });

  it.each([
    [{ kind: "once", atIso: "tomorrow-ish" }, "cadence is invalid for its selected kind."],
    [{ kind: "interval", everyMinutes: 0 }, "cadence is invalid for its selected kind."],
    [{ kind: "weekly", days: [7], time: "09:00" }, "cadence is invalid for its selected kind."],
    [{ kind: "cron", expr: "not cron" }, "cadence is invalid for its selected kind."],
    ["daily", "cadence is invalid for its selected kind."],
  ])("create_schedule with the cadence %j fails and stores nothing", async (cadence, text) => {
    expect(await run("create_schedule", { ...base(), cadence })).toEqual({ content: text, isError: true });
    expect(readSchedules(R)).toEqual([]);
  });

  it.each([
    [{ workflowId: " " }, "workflowId is required; create or select a Workflow first."],
    [{ workflowId: "nope" }, 'No workflow found with id "nope".'],
    [{ aiProfileId: "ghost" }, 'No AI profile found with id "ghost".'],
  ])("create_schedule with %j fails", async (over, text) => {
    expect((await run("create_schedule", { ...base(), cadence: { kind: "daily", time: "09:00" }, ...over })).content).toBe(text);
    expect(readSchedules(R)).toEqual([]);
  });

  it("a once cadence with a valid atIso is stored as atMs; toggling twice returns to the first state", async () => {
    const atIso = "2031-05-06T07:08:09Z";
    const r = await run("create_schedule", { ...base(), cadence: { kind: "once", atIso }, aiProfileId: "b" });
    const id = idIn(r.content);
    expect(r.content).toBe(`Created schedule "Nightly" (id ${id}) for workflow ${workflowId}.`);
    const first = readSchedules(R)[0];
    expect([first.cadence, first.enabled, first.aiProfileId, first.nextRunAt]).toEqual([
      { kind: "once", atMs: Date.parse(atIso) },
      true,
      "b",
      Date.parse(atIso),
    ]);
    expect((await run("toggle_schedule", { id })).content).toBe('Schedule "Nightly" is now paused.');
    expect(readSchedules(R)[0].enabled).toBe(false);
    expect((await run("toggle_schedule", { id })).content).toBe('Schedule "Nightly" is now enabled.');
    const { updatedAt: _a, ...again } = readSchedules(R)[0];
    const { updatedAt: _b, ...before } = first;
    expect(again).toEqual(before);
    expect((await run("update_schedule", { id })).content).toBe("Nothing to update.");
    expect((await run("update_schedule", { id, cadence: { kind: "once", atIso: "soon" } })).content).toBe(
      "cadence is invalid for its selected kind.",
    );
    expect((await run("update_schedule", { id, name: "Weekly", cadence: { kind: "weekly", days: [1, 3], time: "9:30" } })).content).toBe(
      'Updated schedule "Weekly".',
    );
    expect(rows((await run("list_schedules")).content)[0]).toMatchObject({
      id,
      name: "Weekly",
      workflowId,
      cadence: { kind: "weekly", days: [1, 3], time: "9:30" },
      enabled: true,
    });
    expect((await run("delete_schedule", { id })).content).toBe('Deleted schedule "Weekly".');
  });

  it("list_decisions shows the pending questions (no reports) and changes nothing", async () => {
    addDecisions(R, [
      { question: "Which market first?", kind: "choice", choices: ["KR", "JP"] },
      { question: "Budget?" },
      { question: "Task done, FYI", taskId: "t1" },
    ]);
    const before = JSON.stringify(readDecisions(R));
    const r = await run("list_decisions");
    expect(r.content.split("\n")[0]).toBe("2 decision(s)");
    expect(rows(r.content).map((d) => [d.question, d.kind, d.choices, d.status])).toEqual(
      expect.arrayContaining([
        ["Which market first?", "choice", ["KR", "JP"], "pending"],
        ["Budget?", "free", [], "pending"],
      ]),
    );
    expect(JSON.stringify(readDecisions(R))).toBe(before);
  });
});

describe("skills through the tools and through the store", () => {
  const T = "/tools";
  const S = "/store";
  const at = (root: string): ToolContext => ({ skillsRoot: root });

  /** A root's skills and the files of its two folders, with its skills' ids written as ID. */
  function state(root: string) {
    const skills = readSkills(root);
    const anon = (s: string) => skills.reduce((acc, k) => acc.replaceAll(k.id, "ID").replaceAll(k.id.slice(0, 8), "ID"), s);
    const files = (folder: string) => Object.fromEntries([...disk(folder)].map(([p, text]) => [anon(p), anon(text)]).sort());
    return {
      skills: skills.map(({ id: _id, createdAt: _c, updatedAt: _u, ...rest }) => rest),
      main: files(root),
      linked: files(`${root}-linked`),
    };
  }
  const tool = (name: string, args: Record<string, unknown>, root: string) =>
    executeAssistantTool(root, { id: "c", name, arguments: args }, at(root));

  it("create, disable and delete leave the store, the export and the CLI skill folders alike", async () => {
    const created = await tool("create_skill", { name: " Meeting notes ", description: "After meetings", body: "Write minutes" }, T);
    const id = idIn(created.content);
    expect(created.content).toBe(`Created skill "Meeting notes" (id ${id}).`);
    const own = addSkill(S, { name: " Meeting notes ", description: "After meetings", body: "Write minutes" })!;
    await skillSyncsSettled();
    // the files keep the ids, which differ: each root's own skill is named ID
    const made = state(T);
    expect(made).toEqual(state(S));
    expect(Object.keys(made.main)).toEqual([
      ".claude/skills/meeting-notes-ID/SKILL.md",
      ".codex/skills/meeting-notes-ID/SKILL.md",
      ".orvane/skills/meeting-notes-ID.md",
    ]);
    expect(Object.keys(made.linked)).toEqual([".claude/skills/meeting-notes-ID/SKILL.md", ".codex/skills/meeting-notes-ID/SKILL.md"]);
    expect(rows((await tool("list_skills", {}, T)).content)).toEqual([{ id, name: "Meeting notes", description: "After meetings", enabled: true }]);

    expect((await tool("update_skill", { id }, T)).content).toBe("Nothing to update — pass name, description, body and/or enabled.");
    expect((await tool("update_skill", { id, enabled: false }, T)).content).toBe('Updated skill "Meeting notes".');
    updateSkill(S, own.id, { enabled: false });
    await skillSyncsSettled();
    const disabled = state(T);
    expect(disabled).toEqual(state(S));
    expect(Object.keys(disabled.main)).toEqual([".orvane/skills/meeting-notes-ID.md"]);
    expect(disabled.main[".orvane/skills/meeting-notes-ID.md"]).toContain("enabled: false");
    expect(disabled.linked).toEqual({});

    expect((await tool("delete_skill", { id: "nope" }, T)).content).toBe('No skill found with id "nope".');
    expect((await tool("delete_skill", { id }, T)).content).toBe('Deleted skill "Meeting notes".');
    removeSkill(S, own.id);
    await skillSyncsSettled();
    expect(state(T)).toEqual({ skills: [], main: {}, linked: {} });
    expect(state(S)).toEqual(state(T));
  });

  it("create_skill checks only the name and says when the skill is disabled", async () => {
    expect(await tool("create_skill", { name: "  ", body: "b" }, T)).toEqual({ content: "name is required", isError: true });
    const r = await tool("create_skill", { name: "Quiet", enabled: false }, T);
    expect(r.content).toBe(`Created skill "Quiet" (id ${idIn(r.content)}) (disabled).`);
    expect(readSkills(T).map((s) => [s.name, s.body, s.enabled])).toEqual([["Quiet", "", false]]);
  });
});
