// ThreadSanitizer cannot see libpulse's own synchronisation (its lock-free free lists, memory
// pools and shared ring buffers are built from atomics in code compiled without TSan), so
// memory that libpulse recycles between its threads looks raced. These are the libpulse
// functions where that shows; anything raced in our own code still reports.
extern "C" const char* __tsan_default_suppressions() {
    return "race:pa_mutex_lock\n"
           "race:pa_packet_new_data\n"
           "race:pa_srbchannel_read\n"
           "race:pa_srbchannel_write\n"
           "race:pa_iochannel_read_with_ancil_data\n"
           "race:pa_tagstruct_puts\n"
           "race:pa_tagstruct_put_arbitrary\n";
}
