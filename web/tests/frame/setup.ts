import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";

// These tests run beside browsers in the whole run: a find waits as long as a loaded machine may
// need (a passing find returns at once).
configure({ asyncUtilTimeout: 5_000 });

afterEach(() => cleanup());
