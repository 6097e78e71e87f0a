"""Switches of a world: which fault rules exist and which request each one hits.

A fault switch holds one rule or a list of rules. A rule matches a request by
the optional members "path" (exact, or a prefix when it ends in "*"), "method"
(the effective method: X-Qv-Method for a sealed query call), "server" ("entry",
"domain" or "danmaku") and "domain" (index of the API domain). "times" limits
how many requests a rule hits; without it the rule stays until it is cleared.
"""

import threading

# Rules checked in this order; the first of each kind that matches is used.
FAULT_KINDS = ("delay", "drop", "redirect", "reply", "oversize", "wrong_session", "tamper",
               "exchange")
# Plain settings; a value of null restores the default.
SETTING_KINDS = ("exchange_key", "exchange_window", "config_domain", "config", "version",
                 "version_domain", "down", "email_code", "pay_link", "min_coin_cost",
                 "other_viewers", "title_members")
# Actions done once when set; the data ones change the world's service data.
ONE_SHOT_KINDS = ("forget_sessions", "pay_order", "set_balance", "set_vip", "set_coins",
                  "add_playlists")
MATCH_KEYS = ("path", "method", "server", "domain", "times")


class SwitchError(ValueError):
    pass


def _as_rules(kind, value):
    rules = value if isinstance(value, list) else [value]
    out = []
    for rule in rules:
        if not isinstance(rule, dict):
            raise SwitchError("%s: each rule must be a JSON object" % kind)
        times = rule.get("times")
        if times is not None and (not isinstance(times, int) or isinstance(times, bool)
                                  or times < 0):
            raise SwitchError("%s: times must be a non-negative integer" % kind)
        out.append(dict(rule))
    return out


def rule_matches(rule, req):
    path = rule.get("path")
    if path is not None:
        if path.endswith("*"):
            if not req["path"].startswith(path[:-1]):
                return False
        elif req["path"] != path:
            return False
    method = rule.get("method")
    if method is not None and req["method"] != str(method).upper():
        return False
    server = rule.get("server")
    if server is not None and req["server"] != server:
        return False
    domain = rule.get("domain")
    if domain is not None and req.get("domain") != domain:
        return False
    return True


class Switches:
    def __init__(self):
        self.lock = threading.Lock()
        # Signalled at every change, for requests held by a "hold" delay.
        self.changed = threading.Condition(self.lock)
        self.generation = 0
        self.faults = {}  # kind -> list of rules (each with its remaining "times")
        self.settings = {}
        self.fixtures = []

    def apply(self, changes):
        """Merges a switches object. Returns the one-shot actions it asked for, as
        (kind, value) pairs in the order given."""
        if not isinstance(changes, dict):
            raise SwitchError("switches must be a JSON object")
        one_shots = []
        with self.lock:
            for kind, value in changes.items():
                if kind in FAULT_KINDS:
                    if value is None or value == []:
                        self.faults.pop(kind, None)
                    else:
                        self.faults[kind] = _as_rules(kind, value)
                elif kind in SETTING_KINDS:
                    if value is None:
                        self.settings.pop(kind, None)
                    else:
                        self.settings[kind] = value
                elif kind == "fixtures":
                    self._merge_fixtures(value)
                elif kind in ONE_SHOT_KINDS:
                    if value not in (None, False):
                        one_shots.append((kind, value))
                else:
                    raise SwitchError("unknown switch: %s" % kind)
            self._changed()
        return one_shots

    def _changed(self):
        self.generation += 1
        self.changed.notify_all()

    def hold(self, seconds):
        """Waits until the switches change (or are cleared), at most seconds."""
        with self.changed:
            gen = self.generation
            self.changed.wait_for(lambda: self.generation != gen, timeout=seconds)

    def _merge_fixtures(self, value):
        if value is None:
            self.fixtures = []
            return
        for fx in _as_rules("fixtures", value):
            if "path" not in fx:
                raise SwitchError("fixtures: each fixture needs a path")
            key = (fx.get("path"), str(fx.get("method") or "").upper(), fx.get("server"))
            self.fixtures = [f for f in self.fixtures
                             if (f.get("path"), str(f.get("method") or "").upper(),
                                 f.get("server")) != key]
            if not fx.get("remove"):
                self.fixtures.append(fx)

    def take(self, kind, req):
        """The first live rule of this kind that matches, counting one use of it."""
        if kind not in self.faults:  # the usual case, read without the lock
            return None
        with self.lock:
            for rule in self.faults.get(kind, []):
                if rule.get("times") == 0 or not rule_matches(rule, req):
                    continue
                if rule.get("times") is not None:
                    rule["times"] -= 1
                return dict(rule)
        return None

    def take_fixture(self, req):
        with self.lock:
            for fx in self.fixtures:
                if fx.get("times") == 0 or not rule_matches(fx, req):
                    continue
                if fx.get("times") is not None:
                    fx["times"] -= 1
                return dict(fx)
        return None

    def setting(self, kind, default=None):
        with self.lock:
            return self.settings.get(kind, default)

    def has_setting(self, kind):
        with self.lock:
            return kind in self.settings

    def snapshot(self):
        with self.lock:
            out = {k: [dict(r) for r in v] for k, v in self.faults.items()}
            out.update(self.settings)
            out["fixtures"] = [dict(f) for f in self.fixtures]
            return out

    def clear(self):
        with self.lock:
            self.faults.clear()
            self.settings.clear()
            self.fixtures = []
            self._changed()
