import { projects } from "../../vitest-shared.mts";

// Files that the console guard must fail or pass, run by console-guard.test.ts on their own.
export default projects({ name: "console guard cases", include: ["tests/frame/console-guard/*.case.ts"], environment: "node" });
