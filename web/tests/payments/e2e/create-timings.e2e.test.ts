import { describe } from "vitest";

import { browserSuite } from "../../support/browser";
import { createTimingTable } from "../../support/create-timings";
import { paymentCreate } from "../../support/payment-create";

const suite = browserSuite({ server: { seed: true } });

describe("a payment's create, whatever becomes of its answer", () => {
  createTimingTable(suite, paymentCreate(suite, new Date().getFullYear()));
});
