// What the schedule benchmark puts into the page: the cron parser and the next-run scan.
export { nextCronRun, parseCron } from "@/lib/agents";
