// What the work-trend briefing reads of git: a folder's branch and changed count, its history's
// commits with their relative dates, and its open pull requests (none when the tools are missing).
import type { TrendHost } from "@/lib/agents";
import { gitClientFor } from "@/lib/git";

export const trendHost: TrendHost = {
  async git(folder) {
    const client = gitClientFor(folder);
    const info = await client.getInfo();
    if (!info.isRepo) return null;
    const [graph, prs] = await Promise.all([client.getGraph().catch(() => ({ commits: [] })), client.getPrList().catch(() => ({ items: [] }))]);
    return {
      branch: info.branch,
      changedCount: info.changedCount,
      commits: graph.commits.map((c) => ({ subject: c.subject, author: c.author, date: c.date })),
      prs: prs.items.map((p) => ({
        number: p.number,
        title: p.title,
        headBranch: p.headBranch,
        author: p.author,
        ...(p.updatedAt ? { updatedAt: p.updatedAt } : {}),
      })),
    };
  },
};
