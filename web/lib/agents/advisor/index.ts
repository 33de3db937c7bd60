// The change advisor: the facts of changed items, one judge per kind, the findings as advice
// comments and the actions as inbox cards. The scheduler calls `runChangeAdvisor`; the AI
// services fill `provideAdvisorHost`.
export { runChangeAdvisor, adviseChanges, changeAdvisorRunning, type AdvisorRunContext, type AdvisorDeps } from "./run";
export {
  provideAdvisorHost,
  advisorHost,
  type AdvisorHost,
  type AdvisorSwitches,
  type AdviceTarget,
  type AdviceWrite,
  type AdvisorCommentView,
  type AdviceRefRecord,
} from "./host";
export type { SheetLike, SheetTopic, SheetTopicRef, TopicReaders, TopicProgress } from "./sheetFacts";
