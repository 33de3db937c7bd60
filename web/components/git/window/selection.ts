// What the git window's detail pane shows.
export type Selection = { kind: "commit"; hash: string } | { kind: "pr"; number: number } | { kind: "wip" } | null;
